#pragma once
// The address dialog over a small classifier of the test's own, in the "kladr" folder of a
// program folder of its own, with message boxes recorded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <memory>

#include "../../Common/tests/StoreTestSupport.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Dialogs.h"
#include "FormKladr.h"
#include "KladrTables.h"
#include "Query.h"
#include "SysUtils.h"
#include "classApplicationStore.h"

struct KladrFixture : ::testing::Test {
    TTestFolder root;
    std::string program, kladr, ini;
    TRecordingMessageBoxes boxes;
    std::unique_ptr<TfmKladr> d;

    void SetUp() override
    {
        program = root / "program/";
        kladr = program + "kladr";
        std::filesystem::create_directories(kladr);
        WriteKladrTables(kladr);
        SetExecutablePath(program + "pelorin");
        ini = root / "settings.ini";
        delete ApplicationStore;
        ApplicationStore = new TApplicationStore(ini, "");
        d = std::make_unique<TfmKladr>(Application);
    }
    void TearDown() override
    {
        d.reset();
        delete ApplicationStore;
        ApplicationStore = nullptr;
        SetExecutablePath("");
    }

    // Shows the dialog (not modally) in the active window, so that focus moves are told.
    void Show(const std::string& record = "")
    {
        d->AddressRecord = record;
        d->Show();
        QApplication::setActiveWindow(d->Widget());
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void Focus(TWinControl* c)
    {
        c->SetFocus();
        Settle();
    }
    // Types each character as a key of its own (QTest knows the keys of Latin letters only).
    void Type(TCustomEdit* e, const std::string& text)
    {
        Focus(e);
        for (QChar c : QString::fromStdString(text)) {
            const bool latin = c.unicode() < 128 && c.isLetterOrNumber();
            const auto key = latin ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, e->Widget(), key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, e->Widget(), key, QString(c), Qt::NoModifier);
        }
        Settle();
    }
    void Press(TWinControl* c, Qt::Key key)
    {
        QTest::keyClick(c->Widget(), key);
        Settle();
    }
    // Texts set without running the edits' handlers, as the dialog's own filling does.
    void SetQuietly(TCustomEdit* e, const std::string& text)
    {
        d->Filling = true;
        e->SetText(text);
        d->Filling = false;
    }
    bool Red(const TLabeledEdit* e) const { return e->EditLabel()->Font().Color == clRed; }
    std::string Current(const char* field) const
    {
        auto* list = dynamic_cast<TQuery*>(d->dsKladr->DataSet());
        return list && !list->IsEmpty() ? list->FieldByName(field)->AsString() : "<none>";
    }
    std::string ListName() const { return d->dsKladr->DataSet() ? d->dsKladr->DataSet()->Name() : ""; }
};
