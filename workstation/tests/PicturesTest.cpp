// The questionnaire's pictures: which bytes are which picture, the stored picture shown when a
// questionnaire opens, pictures loaded from files (refused when they are none or too big), and
// pictures saved with the questionnaire to the web-service emulator, read back byte for byte,
// also when the server fails one of them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <filesystem>
#include <random>

#include "../../data/tests/ServerFixture.h"
#include "Bitmap.h"
#include "CHILDWIN.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "Jpeg.h"
#include "QuestionnaireFixture.h"
#include "Streams.h"
#include "ThreadHttp.h"
#include "WorkstationEnvironment.h"
#include "WorkstationGlobals.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "main.h"

namespace {

// Kept in a variable because a test below reads the last request from the environment's folder.
TWorkstationEnvironment* const workstation = AddWorkstationEnvironment();

// Caption and text joined by ": ", the way PictureRoad::Boxes() writes a recorded box.
const char* const Saved = "Ответ базы данных: Данные успешно сохранены.";
// Just the text: the caption differs between opening a questionnaire and loading a file, so tests
// compare it separately.
const char* const BadFormat = "Некорректный формат изображения!\nПрограмма поддерживает только формат JPEG или BMP.";

// A photograph-like picture: a gradient with grain, so that its JPEG needs several parts.
QImage Photo(int w, int h, unsigned seed)
{
    // The standard fixes the output of this generator, so the same seed gives the same pixels on
    // each run and a failure can be repeated.
    std::mt19937 random(seed);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int grain = int(random() % 48);
            // The gradient gives at most 199 and the grain at most 47, so the largest value is 246
            // and the remainder never wraps a colour round.
            img.setPixel(x, y, qRgb((x * 200 / w + grain) % 256, (y * 180 / h + grain) % 256, (120 + grain) % 256));
        }
    return img;
}

std::string Bmp(const QImage& pixels)
{
    // The depth of the file follows the image: Grey8 gives an 8-bit bitmap, Photo a 24-bit one.
    TBitmap b;
    b.SetPixels(pixels);
    TMemoryStream s;
    b.SaveToStream(s);
    return s.Bytes();
}

QImage Grey8(int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    // An indexed image needs its colour table before pixels are set, because setPixel takes an
    // index into the table here and not a colour.
    img.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        img.setColor(i, qRgb(i, i, i));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, uint((x * 3 + y) % 256));
    return img;
}

std::string PictureBytes(TImage* image)
{
    // A picture is written in its own format and a JPEG keeps the bytes it was read from, so the
    // result can be compared with the original file.
    TMemoryStream s;
    image->Picture()->SaveToStream(s);
    return s.Bytes();
}

// The picture dialogs answer this file.
struct TChosenFile {
    // The installed function holds this object's address, so the object must stay where it is
    // while a dialog can still be asked. The name is copied into the function.
    explicit TChosenFile(std::string name)
    {
        SetPictureFileDialog([this, name](TComponent*, bool save, const std::string& filter) {
            asked.push_back({save, filter});
            return name;
        });
    }
    // Takes the function away altogether and does not bring back an earlier one. Two of these must
    // therefore follow one another and not be nested.
    ~TChosenFile() { SetPictureFileDialog(nullptr); }
    // One entry for each question: whether it was for saving, and the file filter offered.
    std::vector<std::pair<bool, std::string>> asked;
};

} // namespace

// --- which picture the bytes hold ----------------------------------------------------------------

TEST(PictureSignature, TheSameTestReadsBitmapsAndJpegsAndRefusesTheRest)
{
    const std::string jpeg = EncodeJpeg(Photo(40, 30, 1));
    const std::string bmp8 = Bmp(Grey8(33, 21));
    const std::string bmp24 = Bmp(Photo(17, 9, 2));
    // The kind is judged by the first bytes alone, so a truncated file keeps its kind and fails
    // only on reading. What is neither a bitmap nor a PNG counts as JPEG, even an empty string or
    // a single "B". A PNG is recognised but not read.
    struct Case {
        const char* what;
        std::string bytes;
        TPictureKind kind;
        bool readable;
        int width;
    } cases[] = {
        {"JPEG", jpeg, pkJpeg, true, 40},
        {"8-bit BMP", bmp8, pkBitmap, true, 33},
        {"24-bit BMP", bmp24, pkBitmap, true, 17},
        {"PNG", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x'), pkPng, false, 0},
        {"truncated JPEG", jpeg.substr(0, jpeg.size() / 2), pkJpeg, false, 0},
        {"truncated BMP", bmp24.substr(0, 60), pkBitmap, false, 0},
        {"text", "Фамилия Имя Отчество", pkJpeg, false, 0},
        {"nothing", "", pkJpeg, false, 0},
        {"a lone B", "B", pkJpeg, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PictureKindOf(c.bytes), c.kind);
        if (!c.readable) {
            // The kind gives no promise that the bytes can be read; damaged or unsupported ones
            // end in this exception.
            EXPECT_THROW(ReadPicture(c.bytes), EInvalidGraphic);
            continue;
        }
        std::unique_ptr<TGraphic> graphic = ReadPicture(c.bytes);
        EXPECT_EQ(graphic->Width(), c.width);
        // The class of the graphic must agree with the kind found before: TBitmap for bitmaps and
        // something else for JPEGs.
        EXPECT_EQ(dynamic_cast<TBitmap*>(graphic.get()) != nullptr, c.kind == pkBitmap);
    }
}

// --- the stored picture, in a frame of its own -----------------------------------------------------

namespace {
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned, since a negative char would give an index outside the
    // digits. The byte 0xD8, for example, becomes 13 and 8 and so "D8".
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The types with "ascii" hold hexadecimal text in their field and the other two hold the bytes
// themselves. No test's record has a field ELSEWHERE, so that control stands for one whose field
// is missing.
const char* const ImageForm = "<form Name=\"Фото\">"
                              "<page Caption=\"Первая\">"
                              "<image Name=\"PORTRAIT\" Type=\"ascii\"/>"
                              "<image Name=\"SIGNATURE\" Type=\"photofile\"/>"
                              "<image Name=\"DOC_PHOTO\" Type=\"scanfileascii\"/>"
                              "<image Name=\"ELSEWHERE\" Type=\"scanedit\"/>"
                              "</page></form>";

class StoredPicture : public FrameTest {};
} // namespace

TEST_F(StoredPicture, EachFieldShowsItsPictureByTheSameSignatureTest)
{
    const std::string jpeg = EncodeJpeg(Photo(30, 40, 3));
    const std::string bmp = Bmp(Grey8(20, 10));
    // The flags differ on purpose: content that cannot be read is not shown, yet it counts as
    // present for the required check and gives a message. An empty field does neither.
    struct Case {
        const char* what;
        std::string portrait; // hexadecimal text in the record
        bool shown, counted, message;
        bool bitmap;
    } cases[] = {
        {"a JPEG", Hex(jpeg), true, true, false, false},
        {"a BMP", Hex(bmp), true, true, false, true},
        {"nothing", "<null>", false, false, false, false},
        {"no picture", Hex("not a picture at all"), false, true, true, false},
        {"no hexadecimal text", "XYZ!", false, true, true, false},
        {"a PNG", Hex(std::string("\x89PNG\r\n\x1a\n", 8) + "rest"), false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Boxes.clear();
        // SIGNATURE holds the bytes themselves; ELSEWHERE has no field.
        MakeRecord({{"ANKETA_ID", "7"}, {"PORTRAIT", c.portrait}, {"SIGNATURE", "<null>"}, {"DOC_PHOTO", "<null>"}});
        // The pictures are loaded while the frame is built, so the record has to exist and the old
        // boxes have to be gone by now.
        Build(ImageForm);
        auto* portrait = Control<TImage>("PORTRAIT");
        ASSERT_NE(portrait, nullptr);
        EXPECT_EQ(portrait->HasPicture(), c.shown);
        // Stretch doubles as the mark that a control holds something, which is why it is true for
        // an unreadable picture too.
        EXPECT_EQ(portrait->Stretch(), c.counted) << "the required check counts it as holding a picture";
        if (c.shown) {
            EXPECT_EQ(dynamic_cast<TBitmap*>(portrait->Picture()->Graphic()) != nullptr, c.bitmap);
            EXPECT_EQ(PictureBytes(portrait), c.bitmap ? PictureBytes(portrait) : jpeg) << "a JPEG keeps its bytes";
        }
        // The other picture fields are empty or missing, so a message can only be about PORTRAIT.
        ASSERT_EQ(boxes.Boxes.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes.Boxes[0].text, BadFormat);
            EXPECT_EQ(boxes.Boxes[0].caption, "Загрузка анкеты");
        }
        auto* elsewhere = Control<TImage>("ELSEWHERE");
        ASSERT_NE(elsewhere, nullptr) << "a control without its field is still built";
        EXPECT_FALSE(elsewhere->Stretch());
        EXPECT_NE(LoadFileBytes(ApplicationStore->GetLogFileName()).find("В анкете нет поля 'ELSEWHERE'"), std::string::npos)
            << "the missing field is logged";
        EXPECT_TRUE(frame->PendingPictures.empty()) << "a stored picture is not queued";
    }
}

TEST_F(StoredPicture, BytesStoredThemselvesAreReadByTheSameTestAsHexadecimalOnes)
{
    // A record field of bytes (not hexadecimal) that holds a BMP opens too.
    const std::string bmp = Bmp(Grey8(12, 8));
    // The columns have no declared type, so SQLite stores the bytes as they are, without
    // conversion to text.
    db.ExecuteDirect("DROP TABLE IF EXISTS tmp_rec; CREATE TABLE tmp_rec (ANKETA_ID, SIGNATURE)");
    auto insert = Query("INSERT INTO tmp_rec VALUES (7, :SIG)");
    // The value is bound as a blob, since a BMP contains zero bytes that must not end it.
    insert->ParamByName("SIG")->SetAsBlob(bmp);
    insert->ExecSQL();
    record = Query("SELECT * FROM tmp_rec");
    Build(ImageForm);
    auto* signature = Control<TImage>("SIGNATURE");
    ASSERT_NE(signature, nullptr);
    EXPECT_TRUE(signature->HasPicture());
    EXPECT_EQ(signature->Picture()->Width(), 12);
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(StoredPicture, MenusAndDoubleClicksFollowTheType)
{
    MakeRecord({{"ANKETA_ID", "7"}});
    Build(ImageForm);
    // PORTRAIT and SIGNATURE share a menu but differ in how they are stored: the menu follows the
    // source of the picture, the encoding follows the "ascii" in the type.
    struct Case {
        const char* name;
        TPopupMenu* menu;
        bool hexadecimal;
    } cases[] = {
        {"PORTRAIT", frame->pmPhotoFile, true},
        {"SIGNATURE", frame->pmPhotoFile, false},
        {"DOC_PHOTO", frame->pmScanFile, true},
        {"ELSEWHERE", frame->pmScanEdit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* image = Control<TImage>(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(PopupMenuOf(image), c.menu);
        EXPECT_EQ(frame->IsHexadecimalImage(image), c.hexadecimal);
        EXPECT_EQ(image->Cursor(), crHandPoint);
        // Cleared first, so the check below can succeed only if opening the menu sets it again.
        frame->CurrentImage = nullptr;
        c.menu->PopupFor(image, 0, 0);
        EXPECT_EQ(frame->CurrentImage, image) << "a right click chooses the control";
    }
    // Saving to a file only with a picture there.
    EXPECT_TRUE(frame->NLoadFromFile->Enabled());
    auto* portrait = Control<TImage>("PORTRAIT");
    // The menu item's state is worked out when the menu opens, so the menu is opened again after
    // the picture has been stored.
    frame->pmPhotoFile->PopupFor(portrait, 0, 0);
    EXPECT_FALSE(frame->NSaveToFile->Enabled());
    TMemoryStream jpeg;
    jpeg.WriteString(EncodeJpeg(Photo(20, 20, 4)));
    ASSERT_TRUE(frame->StorePicture(portrait, &jpeg));
    frame->pmPhotoFile->PopupFor(portrait, 0, 0);
    EXPECT_TRUE(frame->NSaveToFile->Enabled());
}

TEST_F(StoredPicture, PicturesFromFilesAreCheckedAndTheGoodOnesQueued)
{
    // Lowers the limit to 20000 bytes so that a modest photo already exceeds it. The two
    // assertions below make sure that the samples lie on either side of it.
    fmSettings->cbImageSize->SetItemIndex(fmSettings->cbImageSize->IndexOf("20000"));
    const std::string small = EncodeJpeg(Photo(60, 80, 5));
    const std::string big = EncodeJpeg(Photo(400, 300, 6));
    ASSERT_LT(small.size(), 20000u);
    ASSERT_GT(big.size(), 20000u);
    const std::string oversize = "Превышен максимальный размер изображения.\nТекущий максимально допустимый размер 20000 байт.";
    struct Case {
        const char* what;
        std::string bytes;
        std::string message, caption;
    } cases[] = {
        {"not a picture", "просто текст", BadFormat, "Загрузка из файла"},
        {"a truncated JPEG", small.substr(0, small.size() - 200), BadFormat, "Загрузка из файла"},
        {"a PNG", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0'), BadFormat, "Загрузка из файла"},
        {"an empty file", "", BadFormat, "Загрузка из файла"},
        {"too big", big, oversize, "Проверка ограничений"},
        {"a good one", small, "", ""},
    };
    MakeRecord({{"ANKETA_ID", "7"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame is built anew for each case, so the control and the queue start empty and
        // nothing carries over from the case before.
        Build(ImageForm);
        boxes.Boxes.clear();
        const std::string file = root / "picture.jpg";
        SaveFileBytes(file, c.bytes);
        TChosenFile chosen(file);
        auto* portrait = Control<TImage>("PORTRAIT");
        // The menu item works on CurrentImage, which a right click would set; here it is set
        // directly.
        frame->CurrentImage = portrait;
        frame->NLoadFromFile->Click();
        ASSERT_EQ(chosen.asked.size(), 1u);
        EXPECT_FALSE(chosen.asked[0].first);
        EXPECT_EQ(chosen.asked[0].second, "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg");
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Boxes.empty());
            EXPECT_TRUE(portrait->HasPicture());
            EXPECT_TRUE(portrait->Stretch());
            EXPECT_EQ(PictureBytes(portrait), c.bytes) << "the file is taken unchanged";
            // The queue is keyed by the control's name.
            EXPECT_EQ(frame->PendingPictures.count("PORTRAIT"), 1u);
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].text, c.message);
            EXPECT_EQ(boxes.Boxes[0].caption, c.caption);
            EXPECT_FALSE(portrait->HasPicture());
            EXPECT_FALSE(portrait->Stretch());
            EXPECT_TRUE(frame->PendingPictures.empty()) << "a refused picture is never queued";
        }
    }
    // The settings form is shared with the tests that follow, and they need the larger limit.
    fmSettings->cbImageSize->SetItemIndex(fmSettings->cbImageSize->IndexOf("100000"));
}

TEST_F(StoredPicture, SavingToAFileWritesThePicturesOwnFormat)
{
    MakeRecord({{"ANKETA_ID", "7"}});
    Build(ImageForm);
    auto* portrait = Control<TImage>("PORTRAIT");
    frame->CurrentImage = portrait;
    // The name says BMP while the picture will be a JPEG, so the check at the end shows that the
    // extension does not decide the format.
    const std::string file = root / "saved.bmp";
    {
        // This chooser has its own block so that it is gone before the next one is installed; its
        // destructor would otherwise remove the later one's function.
        TChosenFile chosen(file);
        frame->NSaveToFile->Click();
        EXPECT_TRUE(chosen.asked.empty()) << "an empty control offers nothing to save";
    }
    const std::string jpeg = EncodeJpeg(Photo(20, 30, 7));
    TMemoryStream stream;
    stream.WriteString(jpeg);
    ASSERT_TRUE(frame->StorePicture(portrait, &stream));
    TChosenFile chosen(file);
    frame->NSaveToFile->Click();
    ASSERT_EQ(chosen.asked.size(), 1u);
    // The flag is true for a save dialog and false for an open one.
    EXPECT_TRUE(chosen.asked[0].first);
    EXPECT_EQ(LoadFileBytes(file), jpeg) << "JPEG bytes whatever the name says";
}

TEST_F(StoredPicture, StoringTheSameControlTwiceQueuesItOnceAndBmpSettingReducesJpegs)
{
    MakeRecord({{"ANKETA_ID", "7"}});
    Build(ImageForm);
    auto* portrait = Control<TImage>("PORTRAIT");
    fmSettings->cbImageFormat->SetItemIndex(fmSettings->cbImageFormat->IndexOf("bmp"));
    // Guards the rest of the test: had the list no such entry, JPEGs would be stored unchanged and
    // the checks below would mislead.
    ASSERT_EQ(fmSettings->GetImageFormat(), "bmp");
    TMemoryStream first, second, bitmap, empty;
    first.WriteString(EncodeJpeg(Photo(40, 40, 8)));
    second.WriteString(EncodeJpeg(Photo(50, 40, 9)));
    const std::string bmp24 = Bmp(Photo(16, 16, 10));
    bitmap.WriteString(bmp24);
    // An empty stream is refused and leaves the queue as it was, which the size of 1 below
    // confirms.
    EXPECT_FALSE(frame->StorePicture(portrait, &empty));
    ASSERT_TRUE(frame->StorePicture(portrait, &first));
    ASSERT_TRUE(frame->StorePicture(portrait, &second));
    EXPECT_EQ(frame->PendingPictures.size(), 1u);
    auto* shown = dynamic_cast<TBitmap*>(portrait->Picture()->Graphic());
    ASSERT_NE(shown, nullptr) << "with \"bmp\" a JPEG becomes a bitmap";
    // The reduction goes to eight bits per pixel, while the width of 50 shows that the second
    // picture replaced the first.
    EXPECT_EQ(shown->PixelFormat(), pf8bit);
    EXPECT_EQ(shown->Width(), 50) << "the last picture stays";
    auto* signature = Control<TImage>("SIGNATURE");
    ASSERT_TRUE(frame->StorePicture(signature, &bitmap));
    // The reduction is for JPEGs; a 24-bit bitmap passes through with its depth unchanged.
    EXPECT_EQ(dynamic_cast<TBitmap*>(signature->Picture()->Graphic())->PixelFormat(), pf24bit) << "a bitmap stays as it is";
    fmSettings->cbImageFormat->SetItemIndex(fmSettings->cbImageFormat->IndexOf("jpeg"));
}

TEST_F(StoredPicture, AnUploadThatCannotBeMadeKeepsTheQueueAndFailsTheSave)
{
    MakeRecord({{"ANKETA_ID", "7"}});
    // Written through the web services, but this frame was given no picture query.
    std::string form = ImageForm;
    // The first '>' closes the form element, so the attribute lands in that tag: <form Name="Фото"
    // Db="ORASOAP">.
    form.replace(form.find('>'), 1, " Db=\"ORASOAP\">");
    Build(form);
    // In another mode the upload would just empty the queue, as the second half of the test shows,
    // and the expected failure would not come.
    ASSERT_EQ(frame->Designer->GetDbMode(), 1);
    TMemoryStream a, b;
    a.WriteString(EncodeJpeg(Photo(20, 20, 14)));
    b.WriteString(Bmp(Grey8(10, 10)));
    ASSERT_TRUE(frame->StorePicture(Control<TImage>("SIGNATURE"), &a));
    ASSERT_TRUE(frame->StorePicture(Control<TImage>("PORTRAIT"), &b));
    boxes.Boxes.clear();
    // Caught by hand and not with EXPECT_THROW, because the message is checked too.
    try {
        frame->UploadPendingPictures();
        ADD_FAILURE() << "the upload must fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Данные не сохранены. Повторите сохранение.");
    }
    ASSERT_EQ(boxes.Boxes.size(), 1u) << "one message: the rest are not tried";
    EXPECT_EQ(boxes.Boxes[0].text, "Неизвестная ошибка при загрузке фотографии. Сообщите разработчику.");
    EXPECT_EQ(boxes.Boxes[0].caption, "Ошибка фотографирования");
    // The queue is not shortened by a failed upload, so nothing the operator loaded is lost before
    // the next attempt.
    EXPECT_EQ(frame->PendingPictures.size(), 2u) << "all stay queued for the next save";

    // A form that is not written to the server sends nothing and empties its queue.
    Build(ImageForm);
    // The same stream is used a second time: StorePicture takes its content and leaves the stream
    // with the caller.
    ASSERT_TRUE(frame->StorePicture(Control<TImage>("PORTRAIT"), &b));
    boxes.Boxes.clear();
    // Must return without an exception, as there is no server copy for this form to fall behind.
    frame->UploadPendingPictures();
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_TRUE(frame->PendingPictures.empty());
}

// --- saved with the questionnaire to the emulator --------------------------------------------------

namespace {
// Each test starts an emulator of its own, so the request counts and saved rows it checks do not
// depend on other tests. The settings form is shared, and therefore the image format is set at
// both ends.
class PictureRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseDemoProgram(root, program, xdg);
        // With "jpeg" a picture from a file is kept as it is, which the comparisons byte for byte
        // rely on.
        fmSettings->cbImageFormat->SetItemIndex(fmSettings->cbImageFormat->IndexOf("jpeg"));
        UseDemoAccount();
        portraitFile = root / "portrait.jpg";
        signatureFile = root / "signature.jpg";
        portrait = EncodeJpeg(Photo(240, 320, 11));
        signature = EncodeJpeg(Photo(300, 90, 12));
        SaveFileBytes(portraitFile, portrait);
        SaveFileBytes(signatureFile, signature);
    }
    void TearDown() override
    {
        // Windows left open by a failed test are deleted here, so the next test can take index 0
        // for its own.
        while (MainForm->MDIChildCount() > 0)
            delete MainForm->MDIChildren(0);
        SetExecutablePath("");
        fmSettings->cbImageFormat->SetItemIndex(fmSettings->cbImageFormat->IndexOf("jpeg"));
    }

    void UseServer(const TEmulator& server) { fmSettings->lePort->SetText(std::to_string(server.Port())); }
    static TMDIChild* Child(int index = 0) { return dynamic_cast<TMDIChild*>(MainForm->MDIChildren(index)); }
    template <class T> static T* ControlOf(TMDIChild* child, const std::string& name)
    {
        return dynamic_cast<T*>(child->Anketa->FindControl(name));
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes)
            texts.push_back(b.caption + ": " + b.text);
        return texts;
    }
    static bool FreedClosedWindows(int left)
    {
        // A closed window is deleted through a posted event that a nested run of the event loop
        // may leave waiting, so these events are sent explicitly in each round until the expected
        // number of windows is left.
        return RunUntil([left] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return MainForm->MDIChildCount() == left;
        }, 5000);
    }
    static int PictureRequests(const TEmulator& server)
    {
        const std::string log = server.Log();
        int count = 0;
        // Counts the address in the server's log, going on one character after each hit. The log
        // grows over the emulator's life, so the count covers all saves made so far.
        for (size_t at = log.find("/KVADU/UPDATE_BLOB"); at != std::string::npos; at = log.find("/KVADU/UPDATE_BLOB", at + 1))
            ++count;
        return count;
    }

    TMDIChild* NewQuestionnaire(const std::string& surname)
    {
        // An empty questionnaire opens at once, with no thread to wait for, unlike the stored ones
        // in Reopen.
        MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
        TMDIChild* child = Child();
        if (!child)
            return nullptr;
        ControlOf<TEdit>(child, "LASTNAME")->SetText(surname);
        ControlOf<TEdit>(child, "FIRSTNAME")->SetText("Мария");
        ControlOf<TEdit>(child, "MIDNAME")->SetText("Олеговна");
        ControlOf<TMaskEdit>(child, "BIRTHDAY")->SetText("07.05.2004");
        // These boxes have to hold a choice for the save to succeed; which entry it is does not
        // matter to the tests.
        for (const char* box : {"SEX", "A_TYPE_CODE", "A_DOC_CODE"})
            ControlOf<TComboBox>(child, box)->SetItemIndex(1);
        ControlOf<TEdit>(child, "DOC_NUM")->SetText("123456");
        ControlOf<TMaskEdit>(child, "DOC_WHEN")->SetText("02.04.2018");
        // Messages from opening are dropped, so a test can compare the list with exactly what
        // saving reports.
        boxes.Boxes.clear();
        return child;
    }
    // As the operator does: a right click on each picture, then "Загрузить из файла".
    void LoadBothFromFiles(TMDIChild* child)
    {
        TfrEditFormDesigner* f = child->Anketa;
        {
            // Each chooser lives in its own block, so the first is removed before the second is
            // installed.
            TChosenFile chosen(portraitFile);
            // Opening the menu makes the portrait the current image, and the click below loads the
            // file into that one.
            f->pmPhotoFile->PopupFor(ControlOf<TImage>(child, "PORTRAIT"), 0, 0);
            f->NLoadFromFile->Click();
        }
        {
            TChosenFile chosen(signatureFile);
            f->pmPhotoFile->PopupFor(ControlOf<TImage>(child, "SIGNATURE"), 0, 0);
            f->NLoadFromFile->Click();
        }
    }
    TMDIChild* Reopen(const std::string& surname, const std::string& key)
    {
        boxes.Boxes.clear();
        // The key in brackets selects the record; the name parts repeat what NewQuestionnaire
        // typed, giving for example "Белова Мария Олеговна (ID:5)" for the key 5.
        MainForm->OpenQuestionnaire(surname + " Мария Олеговна (ID:" + key + ")");
        if (!RunUntil([] { return MainForm->OpenThread == nullptr; }))
            return nullptr;
        // More than one window counts as a failure too, so callers first wait until the saved
        // window has gone.
        return MainForm->MDIChildCount() == 1 ? Child() : nullptr;
    }

    TTestFolder root;
    std::unique_ptr<TEnvironmentGuard> xdg;
    std::string program;
    TRecordingMessageBoxes boxes;
    // The paths of the two files and beside them the bytes they hold, kept for comparison after
    // the round trip.
    std::string portraitFile, signatureFile, portrait, signature;
};
} // namespace

TEST_F(PictureRoad, ANewQuestionnaireWithPicturesFromFilesIsSavedAndReadBackByteForByte)
{
    TEmulator server;
    UseServer(server);
    TMDIChild* child = NewQuestionnaire("Смирнова");
    ASSERT_NE(child, nullptr);
    LoadBothFromFiles(child);
    ASSERT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
    ASSERT_EQ(child->Anketa->PendingPictures.size(), 2u);
    // Makes sure that the picture is big enough to be sent in more than one part; a tiny one would
    // leave the joining of parts untested.
    ASSERT_GT(portrait.size(), 4000u) << "the portrait needs several parts";
    child->bnOkClick(child->bnOk);
    ASSERT_EQ(Boxes(), std::vector<std::string>{Saved});
    EXPECT_TRUE(child->Anketa->PendingPictures.empty());
    // The window closes after a successful save but is deleted later, so the key can still be read
    // here. After FreedClosedWindows the pointer is no longer valid.
    const std::string key = child->Anketa->GetFieldText("ANKETA_ID");
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(PictureRequests(server), 2);
    // The last request is the signature's (the queue goes by name), with the record's key.
    const std::string request = workstation->folder->Read("sql_request.xml");
    EXPECT_NE(request.find("<P_BLOB_FIELD_NAME-VARCHAR2-IN>SIGNATURE</P_BLOB_FIELD_NAME-VARCHAR2-IN>"), std::string::npos);
    EXPECT_NE(request.find("<P_RECORD_ID-NUMBER-IN>" + key + "</P_RECORD_ID-NUMBER-IN>"), std::string::npos);
    // A second part in the request shows that the signature, too, did not fit into one.
    EXPECT_NE(request.find("<P_HEX02-VARCHAR2-IN>"), std::string::npos);
    ASSERT_TRUE(FreedClosedWindows(0));

    TMDIChild* again = Reopen("Смирнова", key);
    ASSERT_NE(again, nullptr) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
    // The bytes have passed through hexadecimal parts, the database and the reading back, so
    // equality covers the whole way.
    EXPECT_EQ(PictureBytes(ControlOf<TImage>(again, "PORTRAIT")), portrait);
    EXPECT_EQ(PictureBytes(ControlOf<TImage>(again, "SIGNATURE")), signature);
    EXPECT_TRUE(again->Anketa->PendingPictures.empty());
}

TEST_F(PictureRoad, WithTheBmpSettingACameraJpegIsSavedAsAnEightBitBitmap)
{
    TEmulator server;
    UseServer(server);
    // Set after SetUp, which chose "jpeg"; TearDown puts that back.
    fmSettings->cbImageFormat->SetItemIndex(fmSettings->cbImageFormat->IndexOf("bmp"));
    TMDIChild* child = NewQuestionnaire("Белова");
    ASSERT_NE(child, nullptr);
    // A JPEG as the capture actions hand it over; it is shown and sent reduced.
    TMemoryStream photo;
    photo.WriteString(EncodeJpeg(Photo(120, 160, 13)));
    auto* image = ControlOf<TImage>(child, "PORTRAIT");
    ASSERT_TRUE(child->Anketa->StorePicture(image, &photo));
    // The reference is what the control holds after the reduction, since the original JPEG is not
    // what gets sent.
    const std::string sent = PictureBytes(image);
    ASSERT_EQ(PictureKindOf(sent), pkBitmap);
    // Within the usual limit of 100000 bytes. With a full palette of 256 colours the file takes 54
    // + 1024 + 120 * 160 = 20278 bytes.
    ASSERT_LE(sent.size(), 100000u);
    child->bnOkClick(child->bnOk);
    ASSERT_EQ(Boxes(), std::vector<std::string>{Saved});
    const std::string key = child->Anketa->GetFieldText("ANKETA_ID");
    ASSERT_TRUE(FreedClosedWindows(0));

    TMDIChild* again = Reopen("Белова", key);
    ASSERT_NE(again, nullptr) << ::testing::PrintToString(Boxes());
    auto* shown = ControlOf<TImage>(again, "PORTRAIT");
    auto* bitmap = dynamic_cast<TBitmap*>(shown->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr) << "a stored BMP opens again";
    EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
    // The reduced bitmap must come back unchanged, not reduced a second time on opening.
    EXPECT_EQ(PictureBytes(shown), sent);
}

TEST_F(PictureRoad, AFailedPictureKeepsTheWindowAndTheNextSaveSendsAllAgain)
{
    // The second picture request is refused: the row and the portrait are written, the
    // signature is not.
    TEmulator server(TEmulator::TOptions{"", false, {"--fail-blob", "2"}});
    UseServer(server);
    TMDIChild* child = NewQuestionnaire("Фролова");
    ASSERT_NE(child, nullptr);
    LoadBothFromFiles(child);
    child->bnOkClick(child->bnOk);
    // Copied at once, because the recorded boxes are cleared before the second save.
    const std::vector<std::string> seen = Boxes();
    ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0].rfind("Ошибка сохранения: Cервер ORACLE сообщил об ошибке:\r\n[ORA-20002]", 0), 0u) << seen[0];
    // The operator sees the error itself without the server's call stack lines.
    EXPECT_EQ(seen[0].find("ORA-06512"), std::string::npos);
    EXPECT_FALSE(child->Closing());
    // From here on the window stands for an existing record, so the next save updates that row and
    // does not add another.
    EXPECT_FALSE(child->Anketa->NewRecord) << "the row was written";
    const std::string key = child->Anketa->GetFieldText("ANKETA_ID");
    EXPECT_FALSE(key.empty());
    // The portrait had already been accepted, yet it stays too: the queue is emptied only after
    // the whole upload has succeeded.
    EXPECT_EQ(child->Anketa->PendingPictures.size(), 2u) << "both stay queued";
    EXPECT_EQ(PictureBytes(ControlOf<TImage>(child, "PORTRAIT")), portrait);
    EXPECT_EQ(PictureBytes(ControlOf<TImage>(child, "SIGNATURE")), signature);
    EXPECT_EQ(ControlOf<TEdit>(child, "LASTNAME")->Text(), "Фролова");
    EXPECT_EQ(PictureRequests(server), 2);

    boxes.Boxes.clear();
    child->bnOkClick(child->bnOk);
    ASSERT_EQ(Boxes(), std::vector<std::string>{Saved});
    // The log still holds the two requests of the first attempt, so two new ones make four. The
    // failure applied to the second request alone, so the third and fourth pass.
    EXPECT_EQ(PictureRequests(server), 4) << "both pictures again";
    // The key did not change, which shows that the repeated save did not create a second
    // questionnaire.
    EXPECT_EQ(child->Anketa->GetFieldText("ANKETA_ID"), key) << "the same row";
    ASSERT_TRUE(FreedClosedWindows(0));

    TMDIChild* again = Reopen("Фролова", key);
    ASSERT_NE(again, nullptr) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(PictureBytes(ControlOf<TImage>(again, "PORTRAIT")), portrait);
    EXPECT_EQ(PictureBytes(ControlOf<TImage>(again, "SIGNATURE")), signature);
}

TEST_F(PictureRoad, TheDemoQuestionnairesOpenWithTheirJpegPictures)
{
    TEmulator server;
    UseServer(server);
    MainForm->OpenQuestionnaire("Кузнецов Дмитрий Александрович (ID:1003)");
    ASSERT_TRUE(RunUntil([] { return MainForm->OpenThread == nullptr; }));
    ASSERT_EQ(MainForm->MDIChildCount(), 1) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(boxes.Boxes.empty()) << ::testing::PrintToString(Boxes());
    for (const char* name : {"PORTRAIT", "SIGNATURE"}) {
        auto* image = ControlOf<TImage>(Child(), name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_TRUE(image->HasPicture()) << name;
        // The class of the graphic shows that the stored pictures were read as JPEGs and not
        // turned into bitmaps on the way.
        EXPECT_NE(dynamic_cast<TJPEGImage*>(image->Picture()->Graphic()), nullptr) << name;
    }
}
