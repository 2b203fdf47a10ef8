// The camera object's settings file: one section per camera model.
#include <cmath>
#include <unistd.h>

#include "Dialogs.h"
#include "IniFiles.h"
#include "Streams.h"
#include "SysUtils.h"
#include "classDCamera.h"

namespace {

const char* const Caption = "Камера";

void ShowError(const std::string& text) { MessageBox(text, Caption, MB_OK | MB_ICONERROR); }

int ReadInt(const TMemIniFile& ini, const std::string& section, const char* key, int fallback)
{
    int value;
    return TryStrToInt(Trim(ini.ReadString(section, key, "")), value) ? value : fallback;
}

// Written with a dot; a comma from a file of another locale is read too.
double ReadFloatValue(const TMemIniFile& ini, const std::string& section, const char* key,
                      double fallback)
{
    double value;
    const std::string text = StringReplace(Trim(ini.ReadString(section, key, "")), ",", ".",
                                           rfReplaceAll);
    return TryStrToFloat(text, value) ? value : fallback;
}

bool ReadBoolValue(const TMemIniFile& ini, const std::string& section, const char* key, bool fallback)
{
    int value;
    const std::string text = Trim(ini.ReadString(section, key, ""));
    if (TryStrToInt(text, value))
        return value != 0;
    if (SameText(text, "true"))
        return true;
    if (SameText(text, "false"))
        return false;
    return fallback;
}

// Values of a hand-edited file that the dialog would divide by or that would overflow
// its sizes go back to their defaults.
void PutBackUnusable(CAMERA_PARAM& p)
{
    const CAMERA_PARAM defaults;
    auto within = [](int& v, int low, int high, int fallback) {
        if (v < low || v > high)
            v = fallback;
    };
    within(p.minfreemb, 0, 1 << 20, defaults.minfreemb);
    within(p.photosizendx, 0, 255, defaults.photosizendx);
    within(p.zoompozition, 0, 0xFFFF, defaults.zoompozition);
    within(p.pixWidth, 1, 10000, defaults.pixWidth);
    within(p.pixHeight, 1, 10000, defaults.pixHeight);
    within(p.showRatio, 1, 16, defaults.showRatio);
    within(p.JpegCompressionQuality, 1, 100, defaults.JpegCompressionQuality);
    if (!std::isfinite(p.dlgFrameAspect) || p.dlgFrameAspect <= 0 || p.dlgFrameAspect > 1e4)
        p.dlgFrameAspect = defaults.dlgFrameAspect;
    for (int* side : {&p.frameLeft, &p.frameTop, &p.frameRight, &p.frameBottom})
        within(*side, 0, 100000, 0);
    within(p.DlgLeft, -100000, 100000, defaults.DlgLeft);
    within(p.DlgTop, -100000, 100000, defaults.DlgTop);
}

} // namespace

bool CDCamera::OpenSettings()
{
    ini_.reset();
    if (settingsFile_.empty())
        return true;
    if (!FileExists(settingsFile_)) {
        try {
            TFileStream created(settingsFile_, fmCreate);
        } catch (const Exception&) {
            ShowError(Format("Не могу создать %s \nПараметры установлены по умолчанию", settingsFile_));
            return false;
        }
        ShowError("Конфигурационный файл создан заново\nПараметры установлены по умолчанию");
    }
    if (::access(settingsFile_.c_str(), W_OK) != 0) {
        ShowError(Format("Не могу открыть %s на запись", settingsFile_));
        return false;
    }
    try {
        ini_ = std::make_unique<TMemIniFile>(settingsFile_);
    } catch (...) {
        ShowError("Не могу создать новый объкт TMemIniFile");
        return false;
    }
    return true;
}

void CDCamera::LoadSettings()
{
    if (!OpenSettings() || !ini_)
        return;
    const TMemIniFile& ini = *ini_;
    const std::string& s = section_;
    CAMERA_PARAM p = Settings;
    const CAMERA_PARAM d;
    p.gtype = AnsiLowerCase(ini.ReadString(s, "gtype", d.gtype));
    if (p.gtype != "jpg" && p.gtype != "bmp") {
        p.gtype = "jpg";
        ShowError("Расширение в конфигурационом файле задано неверно\nУстановлено jpg");
    }
    p.dstpath = ini.ReadString(s, "dstpath", d.dstpath);
    p.minfreemb = ReadInt(ini, s, "minfreemb", d.minfreemb);
    p.zoompozition = ReadInt(ini, s, "zoompozition", d.zoompozition);
    p.photosizendx = ReadInt(ini, s, "photosizendx", d.photosizendx);
    p.pixWidth = ReadInt(ini, s, "pixWidth", d.pixWidth);
    p.pixHeight = ReadInt(ini, s, "pixHeight", d.pixHeight);
    p.showRatio = ReadInt(ini, s, "showRatio", d.showRatio);
    p.JpegCompressionQuality = ReadInt(ini, s, "JpegCompressionQuality", d.JpegCompressionQuality);
    p.dlgFrameAspect = ReadFloatValue(ini, s, "dlgFrameAspect", d.dlgFrameAspect);
    p.frameLeft = ReadInt(ini, s, "frameLeft", d.frameLeft);
    p.frameTop = ReadInt(ini, s, "frameTop", d.frameTop);
    p.frameRight = ReadInt(ini, s, "frameRight", d.frameRight);
    p.frameBottom = ReadInt(ini, s, "frameBottom", d.frameBottom);
    p.DlgLeft = ReadInt(ini, s, "DlgLeft", d.DlgLeft);
    p.DlgTop = ReadInt(ini, s, "DlgTop", d.DlgTop);
    p.DlgDoubleZoom = ReadBoolValue(ini, s, "DlgDoubleZoom", d.DlgDoubleZoom);
    PutBackUnusable(p);
    Settings = p;
    settingsLoaded_ = true;
    ini_.reset();
}

void CDCamera::SaveSettings()
{
    // A section that was never read keeps what it holds: a failed connect writes nothing.
    if (!settingsLoaded_ || settingsFile_.empty())
        return;
    const char* const failed = "Не удалось сохранить параметры в конфигурационном файле";
    if (!OpenSettings()) {
        ShowError(failed);
        return;
    }
    try {
        TMemIniFile& ini = *ini_;
        const std::string& s = section_;
        const CAMERA_PARAM& p = Settings;
        ini.WriteString(s, "dstpath", p.dstpath);
        ini.WriteString(s, "gtype", p.gtype);
        ini.WriteString(s, "minfreemb", IntToStr(p.minfreemb));
        ini.WriteString(s, "photosizendx", IntToStr(p.photosizendx));
        ini.WriteString(s, "zoompozition", IntToStr(p.zoompozition));
        ini.WriteString(s, "pixWidth", IntToStr(p.pixWidth));
        ini.WriteString(s, "pixHeight", IntToStr(p.pixHeight));
        ini.WriteString(s, "showRatio", IntToStr(p.showRatio));
        ini.WriteString(s, "JpegCompressionQuality", IntToStr(p.JpegCompressionQuality));
        ini.WriteString(s, "dlgFrameAspect", FloatToStr(p.dlgFrameAspect));
        ini.WriteString(s, "frameLeft", IntToStr(p.frameLeft));
        ini.WriteString(s, "frameTop", IntToStr(p.frameTop));
        ini.WriteString(s, "frameRight", IntToStr(p.frameRight));
        ini.WriteString(s, "frameBottom", IntToStr(p.frameBottom));
        ini.WriteString(s, "DlgLeft", IntToStr(p.DlgLeft));
        ini.WriteString(s, "DlgTop", IntToStr(p.DlgTop));
        ini.WriteString(s, "DlgDoubleZoom", p.DlgDoubleZoom ? "1" : "0");
        ini.UpdateFile();
    } catch (...) {
        ShowError(failed);
    }
    ini_.reset();
}

void CDCamera::StoreDialogState(const TFrameRect& frame, int left, int top, bool doubleZoom)
{
    Settings.frameLeft = frame.Left;
    Settings.frameTop = frame.Top;
    Settings.frameRight = frame.Right;
    Settings.frameBottom = frame.Bottom;
    Settings.dlgFrameAspect = frame.Width() > 0 && frame.Height() > 0
                                  ? double(frame.Height()) / frame.Width()
                                  : 1.0;
    Settings.DlgLeft = left;
    Settings.DlgTop = top;
    Settings.DlgDoubleZoom = doubleZoom;
}
