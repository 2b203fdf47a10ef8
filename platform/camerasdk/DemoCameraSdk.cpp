/*
 * Feeds the simulated SDK with drawn pictures. Starting the viewfinder sets running_ and, the
 * first time, starts a thread that draws a frame, pushes it and counts moment_ up; stopping only
 * makes that thread wait. A release draws the scene at the current moment_ as the next photo. The
 * flags are guarded by m_ and changes that must wake the thread are announced through cv_.
 */
#include "DemoCameraSdk.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <chrono>
#include <cstdlib>

bool DemoCameraWanted()
{
    const char* setting = std::getenv("PELORIN_CAMERA_SDK");
    return setting && std::string(setting) == "simulated";
}

TDemoCameraSdk::TDemoCameraSdk() { AddDevice(Model); }

TDemoCameraSdk::~TDemoCameraSdk()
{
    {
        std::lock_guard lock(m_);
        ending_ = true;
        running_ = false;
    }
    cv_.notify_all();
    // Joined only after the lock is released, since Run needs it to see ending_.
    if (frames_.joinable())
        frames_.join();
}

std::string TDemoCameraSdk::Scene(int width, int height, int moment)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, height);
    wall.setColorAt(0, QColor(190, 205, 225));
    wall.setColorAt(1, QColor(120, 140, 170));
    p.fillRect(image.rect(), wall);
    // A sitter who sways a little, so the viewfinder is seen to be live.
    const double w = width, h = height;
    // Goes from -10 up to 10 and back within 40 frames: moment 5 gives -5 and moment 25 gives 5.
    const double sway = (moment % 40 < 20 ? moment % 20 : 20 - moment % 20) - 10;
    const double cx = w / 2 + sway * w / 200;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 60, 110));
    p.drawEllipse(QPointF(cx, h * 1.05), w * 0.36, h * 0.32);
    p.setBrush(QColor(225, 185, 160));
    p.drawRect(QRectF(cx - w * 0.06, h * 0.52, w * 0.12, h * 0.16));
    p.drawEllipse(QPointF(cx, h * 0.42), w * 0.15, h * 0.2);
    p.setBrush(QColor(70, 45, 30));
    // Qt counts angles in sixteenths of a degree, so this is the upper half.
    p.drawChord(QRectF(cx - w * 0.16, h * 0.2, w * 0.32, h * 0.3), 0, 180 * 16);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(cx - w * 0.055, h * 0.41), w * 0.015, h * 0.015);
    p.drawEllipse(QPointF(cx + w * 0.055, h * 0.41), w * 0.015, h * 0.015);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes.toStdString();
}

prResponse TDemoCameraSdk::StartViewFinder(prHandle camera, prContext context, prViewFinderCB* callback)
{
    const prResponse answer = TSimulatedCameraSdk::StartViewFinder(camera, context, callback);
    if (answer != prOK)
        return answer;
    std::lock_guard lock(m_);
    running_ = true;
    if (!frames_.joinable())
        frames_ = std::thread([this] { Run(); });
    cv_.notify_all();
    return answer;
}

prResponse TDemoCameraSdk::TermViewFinder(prHandle camera)
{
    {
        std::lock_guard lock(m_);
        running_ = false;
    }
    return TSimulatedCameraSdk::TermViewFinder(camera);
}

prResponse TDemoCameraSdk::Release(prHandle camera)
{
    // Must come before the base's Release, which takes the photo.
    SetNextPhoto(Scene(1600, 1200, moment_));
    return TSimulatedCameraSdk::Release(camera);
}

void TDemoCameraSdk::Run()
{
    // The SDK's own thread: a frame every 100 ms while the viewfinder is on.
    std::unique_lock lock(m_);
    while (!ending_) {
        if (!running_) {
            cv_.wait(lock, [&] { return running_ || ending_; });
            continue;
        }
        // Drawing and pushing run unlocked, so that starting and stopping needn't wait for a
        // frame.
        lock.unlock();
        PushFrame(Scene(320, 240, ++moment_));
        lock.lock();
        cv_.wait_for(lock, std::chrono::milliseconds(100), [&] { return ending_; });
    }
}
