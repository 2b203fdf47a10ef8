// Shows the program's windows one by one on a real display and saves a
// screenshot of each, for a person to look at: scripts/screenshots.sh runs it under Xvfb.
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <string>

#include "FormKladr.h"
#include "FormSettings.h"
#include "FormSplashOpenOffice.h"
#include "FormSplashWord.h"
#include "FormWaitCameraAction.h"
#include "Forms.h"
#include "Pelorin.h"
#include "SysUtils.h"
#include "about2.h"

namespace {
void Shoot(TForm* form, const std::string& file)
{
    form->Show();
    form->Repaint();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    QWidget* w = form->Widget();
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, w->x(), w->y(), w->frameGeometry().width(),
                                                               w->frameGeometry().height());
    shot.save(QString::fromStdString(file));
    std::printf("%s\n", file.c_str());
    form->Hide();
}
}

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : ".";
    TApplication app(argc, argv);
    CreateProcessGlobals();
    app.Initialize();

    TAboutBox about(&app);
    Shoot(&about, dir + "/about.png");

    TfmSettings settings(&app);
    Shoot(&settings, dir + "/settings.png");

    TfmWaitCameraAction camera(&app);
    camera.lbText->SetCaption("Открываем соединение с камерой. Это займет не более 5 секунд.");
    Shoot(&camera, dir + "/wait-camera.png");

    TfmSplashWord word(&app);
    word.lbText->SetCaption("Формируется документ. Ждите...");
    word.SetProgressText("Заполнено полей: 12 из 40");
    Shoot(&word, dir + "/wait-word.png");

    TfmSplashOO oo(&app);
    oo.lbText->SetCaption("Формируется документ. Ждите...");
    oo.SetProgressText("Заполнено полей: 12 из 40");
    Shoot(&oo, dir + "/wait-openoffice.png");

    // The address dialog over the demo classifier that the build puts into bin/kladr.
    SetExecutablePath(ExtractFilePath(ExecutablePath()) + "../bin/pelorin-shots");
    TfmKladr kladr(&app);
    kladr.AddressRecord = "643,,125009,Москва,г,,,Москва,г,,,Тверская,ул,7,дом,2,корп,12,кв";
    kladr.Show();
    kladr.leStreet->SetFocus();
    kladr.leRegionEnter(kladr.leStreet);
    Shoot(&kladr, dir + "/kladr.png");
    return 0;
}
