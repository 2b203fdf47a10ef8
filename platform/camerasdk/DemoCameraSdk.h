#pragma once
// The demo's camera: the simulated SDK with one camera attached whose viewfinder shows a
// moving test picture and whose releases give a photograph of the same scene. The setting
// PELORIN_CAMERA_SDK=simulated puts it behind the SDK's calls.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "SimulatedCameraSdk.h"

class TDemoCameraSdk : public TSimulatedCameraSdk {
public:
    static constexpr const char* Model = "PowerShot A620";
    TDemoCameraSdk();
    ~TDemoCameraSdk() override;

    prResponse StartViewFinder(prHandle camera, prContext context, prViewFinderCB* callback) override;
    prResponse TermViewFinder(prHandle camera) override;
    prResponse Release(prHandle camera) override;

    // The scene at a moment (a frame count), as JPEG of that size.
    static std::string Scene(int width, int height, int moment);

private:
    void Run();
    std::mutex m_;
    std::condition_variable cv_;
    bool running_ = false, ending_ = false;
    std::atomic<int> moment_{0};
    std::thread frames_;
};

// Whether the setting asks for the demo's camera.
bool DemoCameraWanted();
