#pragma once
// The camera's settings, one section of the settings file per camera model; each field is
// stored under the key of its own name.

#include <string>

struct CAMERA_PARAM {
    std::string gtype = "jpg"; // "jpg" or "bmp"
    std::string dstpath;       // empty: no folder in front of the file name
    int minfreemb = 1;
    int photosizendx = 4;
    int zoompozition = 0;
    int pixWidth = 96;
    int pixHeight = 128;
    int showRatio = 1;
    int JpegCompressionQuality = 100;
    double dlgFrameAspect = 1.0; // height over width of the last crop frame
    int frameLeft = 0;
    int frameTop = 0;
    int frameRight = 0;
    int frameBottom = 0;
    int DlgLeft = 50;
    int DlgTop = 50;
    bool DlgDoubleZoom = false;
};

// The last crop frame, in pixels of the dialog's picture.
struct TFrameRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
