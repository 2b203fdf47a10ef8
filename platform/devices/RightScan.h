#pragma once
// The scanner control over SANE: it chooses among the SANE devices, maps its properties to
// their options, scans the frame (centimetres) and hands the image out encoded as SaveAs
// says. It shows the image it holds and lets the operator select a region of it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"

class QImage;

// The control cannot be made: there is no SANE to drive.
PLATFORM_EXCEPTION(EOleError, Exception)
// A value the control refuses, no scanner, or a scan that failed.
PLATFORM_EXCEPTION(EScanError, Exception)

enum TScanPixelType { ptBlackWhite = 0, ptGray = 1, ptRGB = 2 };
enum TScanImageType { itBMP = 0, itJPEG = 3 };

class TRightScan : public TWinControl {
    PLATFORM_CLASS(TRightScan)
public:
    // Raises EOleError when SANE cannot be started.
    explicit TRightScan(TComponent* owner);
    ~TRightScan() override;

    int Scale() const { return scale_; }
    void SetScale(int scale) { scale_ = scale; }
    int SaveAs() const { return saveAs_; }
    void SetSaveAs(int type);
    // The image held, encoded as SaveAs says; empty when there is none.
    std::string Image_Binary() const;
    double ScanFrameLeft() const { return frame_[0]; }
    double ScanFrameTop() const { return frame_[1]; }
    double ScanFrameRight() const { return frame_[2]; }
    double ScanFrameBottom() const { return frame_[3]; }
    // Dots per inch; 0 stands for "not set", the device's own resolution.
    double Resolution() const { return resolution_; }
    void SetResolution(double dpi);
    int BitDepth() const { return bitDepth_; }
    void SetBitDepth(int depth);
    int PixelType() const { return pixelType_; }
    void SetPixelType(int type);
    int AutoBright() const { return autoBright_; }
    void SetAutoBright(int value) { autoBright_ = value; }
    // Ours alone, no scanner has it: -1000..1000, 0 keeps the picture as scanned.
    double Contrast() const { return contrast_; }
    void SetContrast(double contrast);
    int JPEGQuality() const { return jpegQuality_; }
    void SetJPEGQuality(int quality);
    int Appearance = 1;

    // The region of the next scan in centimetres; an empty one is the whole area.
    void SetScanFrame(double left, double top, double right, double bottom);
    // The region marked on the image shown, in its pixels; (0, 0, 0, 0) marks none.
    void SetSelection(long left, long top, long right, long bottom);
    void Acquire();
    // A scan of the whole area at low resolution.
    void Preview();
    void TWAIN_selectImageSource();
    void ShowPropertyPage();
    void RotateLeft();
    void RotateRight();

    // The device the next scan uses: the one chosen last in this process, else the first found.
    std::string Source() const;
    // Sets one SANE option of the device by its name and text; raises EScanError when refused.
    void SetOption(const std::string& name, const std::string& value);

    // The image held, as shown, with the resolution it was scanned at and where its top left
    // lay on the scan area (centimetres).
    QImage Picture() const;
    double PictureResolution() const { return pictureDpi_; }
    double PictureLeft() const { return pictureOrigin_[0]; }
    double PictureTop() const { return pictureOrigin_[1]; }
    bool PictureIsPreview() const { return pictureIsPreview_; }

    std::function<void(TObject* sender, long left, long top, long right, long bottom)> OnSelectionChanged;
    std::function<void(TObject* sender, double left, double top, double right, double bottom)> OnScanFrameChanged;
    std::function<void(TObject* sender, int number, const std::string& description)> OnError;
    // Chooses a device among the names; false keeps the old one. Unset: a dialog asks.
    std::function<bool(const std::vector<std::string>& names, int& chosen)> OnChooseSource;

    // Called by the view when the operator marked a region.
    void SelectionFromView(long left, long top, long right, long bottom);

private:
    struct Device;
    Device& OpenDevice();
    // Sets the device's options from the properties; the resolution and area (mm) it takes.
    void Apply(Device& device, bool preview, double& dpi, double area[4]);
    void Scan(bool preview);
    void Fail(int number, const std::string& description);
    void SetFrame(double left, double top, double right, double bottom);
    void ShowPicture();

    std::shared_ptr<Device> device_;
    std::unique_ptr<QImage> picture_;
    int scale_ = 0;
    int saveAs_ = itJPEG;
    double frame_[4] = {0, 0, 0, 0};
    double resolution_ = 0;
    int bitDepth_ = 8;
    int pixelType_ = ptRGB;
    int autoBright_ = 1;
    double contrast_ = 200;
    int jpegQuality_ = 100;
    double pictureDpi_ = 0;
    double pictureOrigin_[2] = {0, 0};
    bool pictureIsPreview_ = false;
};
