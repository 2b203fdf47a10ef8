// The yardstick of the program's start: an empty Qt dialog program whose process ends at once
// when its dialog has been painted, as the program's does with PELORIN_QUIT_WHEN_SHOWN=1.
// With PELORIN_DIALOG_WITH_TEXT=1 the dialog shows one line of text: an empty dialog loads no
// font, which every window with a caption or a label must (Qt reads the whole fontconfig set-up).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <cstdlib>

namespace {
class TEmptyDialog : public QDialog {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QDialog::paintEvent(event);
        QTimer::singleShot(0, [] { std::_Exit(0); });
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    TEmptyDialog dialog;
    dialog.resize(412, 150);
    if (qEnvironmentVariable("PELORIN_DIALOG_WITH_TEXT") == "1")
        new QLabel("Пользователь", &dialog);
    dialog.show();
    return application.exec();
}
