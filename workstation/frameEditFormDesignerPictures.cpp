// The questionnaire's pictures: image controls with their menus, the stored picture shown
// when a questionnaire opens, new pictures taken in and queued, pictures loaded from and
// saved to files, and the queued pictures sent to the server after the record is written.
#include "frameEditFormDesigner.h"

#include <QFileDialog>
#include <cstdint>
#include <cstdlib>
#include <QStringList>
#include <QWidget>

#include "Bitmap.h"
#include "DataLorSQLite.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Fields.h"
#include "FormJpegCut.h"
#include "FormSettings.h"
#include "Jpeg.h"
#include "Streams.h"
#include "SysUtils.h"
#include "classLogger.h"
#include "classOraSoapQuery.h"
#include "main.h"
#include "streamUtils.h"

namespace {

// Shown for every decoding failure, whether the bytes come from the record, a device or a file;
// the actual reason goes only to the log.
const char* const BadFormat = "Некорректный формат изображения!\nПрограмма поддерживает только формат JPEG или BMP.";
const char* const LoadFileFilter = "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg";
const char* const SaveFileFilter = "jpg (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp";

// Does nothing without a logger, and swallows a TLoggerException, so that a log that cannot be
// written does not interrupt loading or storing a picture.
void LogPicture(TLogLevel level, const std::string& text)
{
    if (!Logger)
        return;
    try {
        Logger->Write(level, laDATA, lsORACLE, text);
    } catch (const TLoggerException&) {
    }
}

// "A|*.a;*.b|B|*.c" as Qt writes it: "A (*.a *.b);;B (*.c)".
QString QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    // Parts are taken in pairs of description and masks; a last description without masks is
    // dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const int open = description.indexOf('(');
        // The masks in the description are cut off because they are appended again below: "JPEG
        // Image File (*.jpg;*.jpeg)" becomes "JPEG Image File (*.jpg *.jpeg)". A description that
        // begins with the parenthesis stays whole, since cutting it would leave nothing.
        if (open > 0)
            description = description.left(open).trimmed();
        out << description + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    }
    return out.join(";;");
}

// Returns an empty string when the user cancels, which both callers take as "do nothing". An owner
// that is not a control gives a dialog without a parent.
std::string AskWithQt(TComponent* owner, bool save, const std::string& filter)
{
    auto* control = dynamic_cast<TControl*>(owner);
    QWidget* parent = control ? control->Widget() : nullptr;
    // Qt's dialogs leave the process's current folder as it is.
    const QString chosen = save ? QFileDialog::getSaveFileName(parent, QString(), QString(), QtFilter(filter))
                                : QFileDialog::getOpenFileName(parent, QString(), QString(), QtFilter(filter));
    return chosen.toStdString();
}

TPictureFileDialog& FileDialog()
{
    // A static inside the function is built on first use, so SetPictureFileDialog may be called at
    // any time, even during static initialisation.
    static TPictureFileDialog dialog = AskWithQt;
    return dialog;
}

// The caller guarantees that at + count lies within bytes and that count is at most 4. The bytes
// 36 04 00 00 (hex) give 0x36 + 0x400 = 1078. The cast to uint8_t keeps a byte of 0x80 or more
// from being sign-extended over the higher bits.
uint32_t LittleEndian(const std::string& bytes, size_t at, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// Qt reads a BMP cut short without a word, filling in what is missing: the rows the
// header promises must all be there.
bool IsWholeBitmap(const std::string& bytes)
{
    // The last field read without a further check is the two-byte bit count at offset 28, hence 30
    // bytes.
    if (bytes.size() < 30)
        return false;
    const uint64_t offset = LittleEndian(bytes, 10, 4);
    const uint32_t headerSize = LittleEndian(bytes, 14, 4);
    uint64_t width = 0, height = 0, bits = 0;
    // The old 12-byte core header has 16-bit dimensions, so its fields lie at other offsets than
    // in the later headers.
    if (headerSize == 12) {
        width = LittleEndian(bytes, 18, 2);
        height = LittleEndian(bytes, 20, 2);
        bits = LittleEndian(bytes, 24, 2);
    } else {
        // Width and height are signed here; a negative height means rows stored top-down. Widening
        // to 64 bits before abs keeps the smallest 32-bit value from overflowing.
        width = uint64_t(std::abs(int64_t(int32_t(LittleEndian(bytes, 18, 4)))));
        height = uint64_t(std::abs(int64_t(int32_t(LittleEndian(bytes, 22, 4)))));
        bits = LittleEndian(bytes, 28, 2);
        // A file that ends before the compression field is treated as uncompressed and left to the
        // row check below.
        const uint32_t compression = bytes.size() >= 34 ? LittleEndian(bytes, 30, 4) : 0;
        if (compression == 1 || compression == 2)
            return offset < bytes.size(); // run-length rows have no fixed size
    }
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes instead of 15.
    const uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    return width > 0 && height > 0 && offset + rowBytes * height <= bytes.size();
}

} // namespace

// An empty dialog function brings back the Qt dialogs, so FileDialog() always holds something
// callable.
void SetPictureFileDialog(TPictureFileDialog dialog) { FileDialog() = dialog ? std::move(dialog) : AskWithQt; }

// Goes by the leading bytes alone, never by a file name. Whatever is neither BMP nor PNG, empty
// input included, counts as JPEG, and the JPEG reader then has to accept or reject it.
TPictureKind PictureKindOf(const std::string& bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return pkBitmap;
    if (bytes.size() >= 4 && bytes.compare(1, 3, "PNG") == 0)
        return pkPng;
    return pkJpeg;
}

// Returns a graphic with a positive width and height or throws; it never returns null. Callers
// decode first and touch the control afterwards, so a bad picture cannot half replace a good one.
std::unique_ptr<TGraphic> ReadPicture(const std::string& bytes)
{
    std::unique_ptr<TGraphic> graphic;
    switch (PictureKindOf(bytes)) {
    case pkPng:
        // PNG is recognised only to be refused with a reason of its own in the log.
        throw EInvalidGraphic("PNG не поддерживается");
    case pkBitmap:
        if (!IsWholeBitmap(bytes))
            throw EInvalidGraphic("BMP повреждён или обрезан");
        graphic = std::make_unique<TBitmap>();
        break;
    case pkJpeg:
        graphic = std::make_unique<TJPEGImage>();
        break;
    }
    TMemoryStream stream;
    stream.WriteString(bytes);
    // Writing leaves the position at the end; without the rewind the reader would find nothing.
    stream.SetPosition(0);
    graphic->LoadFromStream(stream);
    if (graphic->Empty() || graphic->Width() <= 0 || graphic->Height() <= 0)
        throw EInvalidGraphic("пустое изображение");
    return graphic;
}

// --- image controls ------------------------------------------------------------------------

void TfrEditFormDesigner::SetUpImage(TImage* image)
{
    image->SetCenter(true);
    const std::string type = GetNodeAttribute(CurrentNode, "Type");
    struct TTypeRow {
        const char* type;
        TPopupMenu* menu;
        void (TfrEditFormDesigner::*dblClick)(TObject*);
        bool hexadecimal;
    };
    // The type decides three things together: the menu, what a double click does, and whether the
    // record's field holds hexadecimal text. A type not listed gets no menu and no double click,
    // but its picture is still loaded as binary.
    const TTypeRow rows[] = {
        {"photo", pmPhoto, &TfrEditFormDesigner::ImagePhotoDblClick, false},
        {"photofile", pmPhotoFile, &TfrEditFormDesigner::ImagePhotoDblClick, false},
        {"ascii", pmPhotoFile, &TfrEditFormDesigner::ImagePhotoDblClick, true},
        {"scan", pmScan, &TfrEditFormDesigner::ImageScanDblClick, false},
        {"scanascii", pmScan, &TfrEditFormDesigner::ImageScanDblClick, true},
        {"scanfile", pmScanFile, &TfrEditFormDesigner::ImageScanDblClick, false},
        {"scanfileascii", pmScanFile, &TfrEditFormDesigner::ImageScanDblClick, true},
        {"scanedit", pmScanEdit, &TfrEditFormDesigner::ImageScanEditDblClick, false},
        {"scaneditascii", pmScanEdit, &TfrEditFormDesigner::ImageScanEditDblClick, true},
    };
    bool hexadecimal = false;
    for (const TTypeRow& row : rows) {
        if (type != row.type)
            continue;
        SetPopupMenu(image, row.menu);
        // The handler is copied into the lambda because rows is gone once this method returns.
        image->OnDblClick = [this, handler = row.dblClick](TObject* s) { (this->*handler)(s); };
        hexadecimal = row.hexadecimal;
    }
    if (hexadecimal)
        hexImages_.insert(image);
    image->SetCursor(crHandPoint);
    LoadStoredPicture(image, hexadecimal);
}

void TfrEditFormDesigner::SetUpPictureMenus()
{
    // The click handlers work on CurrentImage and not on their sender, so it has to be set when
    // the menu opens. It is set before pmPhotoFilePopup, which enables the save items according to
    // that image.
    for (TPopupMenu* menu : {pmPhoto, pmPhotoFile, pmScan, pmScanFile, pmScanEdit})
        menu->OnPopup = [this](TObject* sender) {
            auto* menu = static_cast<TPopupMenu*>(sender);
            ImageContextPopup(menu->PopupComponent());
            pmPhotoFilePopup(sender);
        };
    NSaveToFile->OnClick = N4->OnClick = [this](TObject* s) { NSaveToFileClick(s); };
    NLoadFromFile->OnClick = N5->OnClick = [this](TObject* s) { NLoadFromFileClick(s); };
    N3->OnClick = MenuItem1->OnClick = [this](TObject* s) { ShowCameraWindow(s); };
    // The clicked item is passed on because aScanExecute tells scanning with a crop from plain
    // scanning by the sender's name.
    miScan->OnClick = MenuItem3->OnClick = miScanRedo->OnClick = [this](TObject* s) { aScanExecute(s); };
    MenuItem6->OnClick = MenuItem5->OnClick = MenuItem2->OnClick = [this](TObject* s) { MenuItem2Click(s); };
    MenuItem4->OnClick = [this](TObject* s) { MenuItem4Click(s); };
}

void TfrEditFormDesigner::ImageContextPopup(TObject* sender)
{
    // A sender that is not an image leaves the previous CurrentImage in place.
    if (auto* image = dynamic_cast<TImage*>(sender))
        CurrentImage = image;
}

void TfrEditFormDesigner::pmPhotoFilePopup(TObject*)
{
    // Only a picture that is there can be written to a file.
    const bool present = CurrentImage && CurrentImage->HasPicture();
    NSaveToFile->SetEnabled(present);
    N4->SetEnabled(present);
}

void TfrEditFormDesigner::ImagePhotoDblClick(TObject* sender)
{
    // A double click opens no menu, so the image has to be made current here.
    ImageContextPopup(sender);
    ShowCameraWindow(sender);
}

void TfrEditFormDesigner::ImageScanDblClick(TObject* sender)
{
    ImageContextPopup(sender);
    // The menu item stands in for the image as sender: miScan scans without cropping, while
    // miScanRedo in the next method adds the crop.
    aScanExecute(miScan);
}

void TfrEditFormDesigner::ImageScanEditDblClick(TObject* sender)
{
    ImageContextPopup(sender);
    aScanExecute(miScanRedo);
}

bool TfrEditFormDesigner::IsHexadecimalImage(const TImage* image) const { return hexImages_.count(image) != 0; }

// --- the stored picture ----------------------------------------------------------------------

void TfrEditFormDesigner::LoadStoredPicture(TImage* image, bool hexadecimal)
{
    TDataSet* record = dsFrame->DataSet();
    // Stretch doubles as the mark that a picture has been dealt with. StorePicture and
    // NLoadFromFileClick set it too, so a later call does not put the stored picture over a new
    // one.
    if (!image || NewRecord || image->Stretch() || !record || !record->Active())
        return;
    TField* field = record->FindField(image->Name());
    if (!field) {
        LogPicture(llWARN, "В анкете нет поля '" + image->Name() + "': изображение не загружено");
        return;
    }
    std::string bytes;
    try {
        if (hexadecimal) {
            TMemoryStream text, decoded;
            text.WriteString(field->AsString());
            HexToBinaryStream(text, decoded);
            bytes = decoded.Bytes();
        } else {
            std::unique_ptr<TStream> blob = record->CreateBlobStream(field, bmRead);
            // With no blob stream, bytes stays empty and the method returns below without a
            // message.
            if (blob) {
                blob->SetPosition(0);
                bytes = RestOfStream(*blob);
            }
        }
        // An empty field is no error. Stretch stays off, so a later call looks at the field again.
        if (bytes.empty())
            return;
        image->Picture()->SetGraphic(ReadPicture(bytes));
    } catch (const Exception& e) {
        LogPicture(llWARN, "Изображение '" + image->Name() + "' не прочитано: " + e.Message);
        image->Picture()->Assign(nullptr);
        MessageBox(BadFormat, "Загрузка анкеты", MB_OK | MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        LogPicture(llWARN, "Изображение '" + image->Name() + "' не прочитано: " + e.what());
        image->Picture()->Assign(nullptr);
        MessageBox(BadFormat, "Загрузка анкеты", MB_OK | MB_ICONINFORMATION);
    }
    // Reached after a failed read as well, so the same broken picture is not read and reported
    // again on the next call.
    image->SetProportional(true);
    image->SetStretch(true);
}

// --- new pictures ------------------------------------------------------------------------------

bool TfrEditFormDesigner::StorePicture(TImage* image, TMemoryStream* stream)
{
    // False means that neither the control nor the queue was changed.
    if (!image || !stream || stream->Size() == 0)
        return false;
    stream->SetPosition(0);
    const std::string bytes = RestOfStream(*stream);
    std::unique_ptr<TGraphic> graphic;
    try {
        graphic = ReadPicture(bytes);
    } catch (const Exception& e) {
        LogPicture(llWARN, "Изображение для '" + image->Name() + "' не принято: " + e.Message);
        MessageBox(BadFormat, "Загрузка изображения", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Asked before the move below, which leaves graphic null.
    const bool jpeg = dynamic_cast<TJPEGImage*>(graphic.get()) != nullptr;
    image->Picture()->SetGraphic(std::move(graphic));
    // Works on the picture already in the control, so it must follow SetGraphic. Only a JPEG is
    // converted; a BMP stays as it came.
    if (jpeg && fmSettings && fmSettings->GetImageFormat() == "bmp")
        QuantizeImage(image);
    // The queue holds the control, not the bytes: what it shows at upload time is sent. A second
    // picture for the same control replaces the entry, so only the last one goes out.
    PendingPictures[image->Name()] = image;
    image->SetProportional(true);
    image->SetStretch(true);
    return true;
}

void TfrEditFormDesigner::NLoadFromFileClick(TObject*)
{
    TImage* image = CurrentImage;
    if (!image)
        return;
    const std::string fileName = FileDialog()(this, false, LoadFileFilter);
    if (fileName.empty())
        return;
    std::string bytes;
    std::unique_ptr<TGraphic> graphic;
    try {
        bytes = LoadFileBytes(fileName);
        // The content decides here, not the filter: a BMP named .jpg loads as a BMP.
        graphic = ReadPicture(bytes);
    } catch (const Exception& e) {
        LogPicture(llWARN, "Файл '" + fileName + "' не загружен: " + e.Message);
        MessageBox(BadFormat, "Загрузка из файла", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A picture the server would refuse is refused now, not at every later save.
    if (!CheckImageSize(int64_t(bytes.size())))
        return;
    image->Picture()->SetGraphic(std::move(graphic));
    image->SetProportional(true);
    image->SetStretch(true);
    PendingPictures[image->Name()] = image;
}

void TfrEditFormDesigner::NSaveToFileClick(TObject*)
{
    TImage* image = CurrentImage;
    if (!image || !image->HasPicture())
        return;
    const std::string fileName = FileDialog()(this, true, SaveFileFilter);
    if (fileName.empty())
        return;
    // The picture's own format, whatever the name says.
    TMemoryStream stream;
    image->Picture()->SaveToStream(stream);
    try {
        SaveFileBytes(fileName, stream.Bytes());
    } catch (const Exception& e) {
        MessageBox(e.Message, "Сохранение в файл", MB_OK | MB_ICONERROR);
    }
}

// --- uploads -------------------------------------------------------------------------------------

void TfrEditFormDesigner::UploadPicture(TImage* image)
{
    if (!image)
        return;
    // Returns instead of throwing, so one empty control does not hold back the rest of the queue.
    if (!image->HasPicture()) {
        LogPicture(llWARN, "Изображение '" + image->Name() + "' пусто и не отправлено");
        return;
    }
    if (!Designer || Designer->GetDbMode() != 1) {
        LogPicture(llINFO, "Изображение '" + image->Name() + "' не отправлено: анкета не пишется в базу данных");
        return;
    }
    try {
        TMemoryStream stream;
        image->Picture()->SaveToStream(stream);
        stream.SetPosition(0);
        auto* query = dynamic_cast<TOraSoapQuery*>(dsUpdateBlob->DataSet());
        if (!query)
            throw Exception("Нет запроса записи изображения в базу данных");
        query->LoadBlob("HEX", stream);
        query->ParamByName("BLOB_NAME")->SetAsString(image->Name());
        query->ExecSQL();
    } catch (const EOraSoapError&) {
        // Handlers are tried from the top: these errors pass on unchanged before the general
        // handlers below, which show a message and throw a replacement.
        throw;
    } catch (const ETransferReported&) {
        throw;
    } catch (ESOAPHTTPException& e) {
        if (Logger)
            Logger->HandleException(nullptr, &e, "", "");
        throw;
    } catch (const Exception& e) {
        LogPicture(llERRO, e.Message);
        MessageBox("Неизвестная ошибка при загрузке фотографии. Сообщите разработчику.", "Ошибка фотографирования",
                   MB_OK | MB_ICONERROR);
        // Throwing again is what stops UploadPendingPictures before it clears the queue.
        throw Exception("Данные не сохранены. Повторите сохранение.");
    } catch (const std::exception& e) {
        LogPicture(llERRO, e.what());
        MessageBox("Неизвестная ошибка при загрузке фотографии. Сообщите разработчику.", "Ошибка фотографирования",
                   MB_OK | MB_ICONERROR);
        throw Exception("Данные не сохранены. Повторите сохранение.");
    }
}

// With A, B and C queued and B failing, A has been sent, C is not tried, and all three stay
// queued.
void TfrEditFormDesigner::UploadPendingPictures()
{
    // One failure keeps every picture queued, so the next save sends them all again.
    for (const auto& [name, image] : PendingPictures)
        UploadPicture(image);
    // Pictures that UploadPicture skipped, being empty or in another database mode, leave the
    // queue here too.
    PendingPictures.clear();
}
