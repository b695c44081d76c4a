// SPDX-License-Identifier: MIT
#include "app/unit1.h"

#include "analysis/decoder.h"
#include "analysis/listing.h"
#include "core/apptitle.h"
#include "app/showncapture.h"
#include "core/config.h"
#include "app/placement.h"
#include "app/pngicon.h"
#include "app/reports.h"
#include "app/windowfont.h"
#include "core/conversationfile.h"
#include "app/unit2.h"
#include "ui_unit1.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>

namespace {

void setLabelColour(QLabel *label, const zel::Rgb &c)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(c.red, c.green, c.blue));
    label->setPalette(p);
}

void setCaption(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return; // sized for it already
    label->setText(text);
    label->adjustSize(); // the labels size themselves to their text
}

// The listing view keeps Tab and Shift+Tab as a view that wants tabs does:
// a read-only Qt text view would pass them on to move the focus.
class KeepsTab : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TForm1::TForm1(const QString &executablePath, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ConfigPath(zel::configPathFor(executablePath)),
      ApplicationTitle(zel::applicationTitle(executablePath)),
      Link(QFileInfo(executablePath).absolutePath()),
      Acquisition(Link),
      ui(std::make_unique<Ui::TForm1>())
{
    // The pictures live in this static library; register them before use.
    Q_INIT_RESOURCE(zelvanor);
    zel::loadWindowFonts();
    ui->setupUi(this);
    // Boxes and dialogs, the start-up ones too, in the window's font.
    zel::useWindowFontEverywhere(font());
    setWindowIcon(zel::pngIcon({QStringLiteral(":/icons/zelvanor-16.png")}));
    ui->Zapisz->setIcon(zel::pngIcon({QStringLiteral(":/icons/diskette.png")}));
    setFixedSize(size());
    new zel::ScreenPlacement(this, QPoint(205, 117)); // where it was laid out, not centred

    // The view starts with the listing and three empty lines; one listing
    // line stays one line of the view, so line j is always listing line j.
    QStringList lines = zel::firmwareListingLines();
    lines << QString() << QString() << QString();
    ui->RichEdit2->setPlainText(lines.join(QLatin1Char('\n')));

    ui->RichEdit2->installEventFilter(new KeepsTab(ui->RichEdit2));

    connect(ui->Zapisz, &QToolButton::clicked, this, &TForm1::ZapiszClick);
    // The diskette takes no focus; the keyboard saves with Ctrl+S.
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TForm1::ZapiszClick);
    connect(ui->Ustawienia, &QPushButton::clicked, this, &TForm1::UstawieniaClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(&Acquisition, &zel::Acquisition::captureEnded, this, &TForm1::DecodeDump);
    // The capture shown stays; the message says why nothing new came.
    connect(&Acquisition, &zel::Acquisition::captureLost, this, [this] { zel::showPortLost(Link.PortName()); });
    new zel::ShownCapture({this, ui->RichEdit1, Acquisition, Link, *this, ConfigPath, [this] { DecodeDump(); },
                           [this] { return ReopenIfGone(); }});

    FormCreate();
    FormUstaw = new TFormUstaw(this);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    if (!LoadConfig())
        return; // the tool runs without a port
    OpenPort();
}

bool TForm1::LoadConfig()
{
    if (const zel::IoError error = zel::readConfigFile(ConfigPath, PortNumber)) {
        reportIoFailure(error, configNote(error));
        return false;
    }
    return true;
}

QString TForm1::configNote(const zel::IoError &error) const
{
    QString note = tr("Plik: %1").arg(QDir::toNativeSeparators(ConfigPath));
    if (error.code == zel::IoError::FileNotFound)
        note += QLatin1Char('\n') + tr("Wybierz port w oknie „Ustawienia”: OK zapisze ten plik.");
    return note;
}

void TForm1::reportIoFailure(const zel::IoError &error, const QString &note)
{
    zel::showIoFailureReport(isVisible() ? this : nullptr, error, ApplicationTitle, note);
}

void TForm1::reportFileProblem(const QString &text)
{
    zel::showFileReport(isVisible() ? this : nullptr, text, ApplicationTitle);
}

void TForm1::OpenPort()
{
    if (!Link.OpenPort(PortNumber))
        zel::showPortFailure(Link.PortName());
}

// Every command tries the configured port again while none is open, so a
// board plugged in or started after the tool is found without a restart.
// Before Config.ini has named a port there is nothing to try.
bool TForm1::ReopenIfGone()
{
    if (Link.isOpen() && !Link.wentAway())
        return true;
    if (Link.PortName().isEmpty())
        return true;
    OpenPort();
    return Link.isOpen();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    // Closing the main window ends the program, also while the settings
    // window is open.
    FormUstaw->hide();
    event->accept();
}

void TForm1::FormCloseQuery()
{
    Link.ClosePort();
}

void TForm1::UstawieniaClick()
{
    // Without Config.ini this window is where the file is made: it opens
    // with the port in use, and its OK writes the file. Any other failure
    // keeps it closed.
    const zel::IoError error = zel::readConfigFile(ConfigPath, PortNumber);
    if (error && error.code != zel::IoError::FileNotFound) {
        reportIoFailure(error, configNote(error));
        return;
    }
    FormUstaw->showFor(PortNumber);
}

void TForm1::ZapiszClick()
{
    const QString name = SaveDialog1.ask(); // offers the name chosen last
    if (name.isEmpty())
        return;
    const std::span<const uint8_t> bytes(Acquisition.CaptureBuffer.data(), Acquisition.CaptureCount);
    if (const zel::IoError error = zel::saveConversation(name, bytes))
        reportIoFailure(error);
}

void TForm1::Button1Click()
{
    if (!ReopenIfGone())
        return;
    Acquisition.getI2C();
}

void TForm1::Button2Click()
{
    if (!ReopenIfGone())
        return;
    Acquisition.start();
}

void TForm1::DecodeDump()
{
    const zel::DecodedDump d = zel::decodeDump(
        std::span<const uint8_t, zel::dump::Size>(Acquisition.CaptureBuffer.data(), zel::dump::Size));
    ShowEvents(d.events);
    DevicePC = d.devicePC;
    ShowListingTrace();
    setCaption(ui->L_R19, d.r19);
    setCaption(ui->L_R20, d.r20);
    setCaption(ui->L_R21, d.r21);
    setCaption(ui->Label2, d.verdict);
    setLabelColour(ui->Label2, d.verdictColour);
}

// The list shows from its first line with nothing selected, as a list
// filled anew; only a capture whose lines differ is written into it.
void TForm1::ShowEvents(const QStringList &events)
{
    QPlainTextEdit *view = ui->RichEdit1;
    QString text = events.join(QLatin1Char('\n'));
    if (text != ShownEvents) {
        // Through the document: the view's own setPlainText also applies an
        // empty character format to every line once more and scrolls to
        // its cursor, which is put at the start below in any case.
        view->document()->setPlainText(text);
        ShownEvents = std::move(text);
    }
    view->setTextCursor(QTextCursor(view->document()));
    view->verticalScrollBar()->setValue(0);
    view->horizontalScrollBar()->setValue(0);
}

void TForm1::ShowListingTrace()
{
    const zel::ListingTrace trace = zel::traceListing(DevicePC);
    const QStringList &listing = zel::firmwareListingLines();
    QTextDocument *doc = ui->RichEdit2->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    // Every listing line is put back as the listing has it; only lines that
    // differ (the earlier mark, the new one) are touched.
    QTextBlock block = doc->begin();
    for (int j = 0; j < int(zel::ListingLines) && block.isValid(); ++j, block = block.next()) {
        const QString &want = j == trace.markedLine ? trace.markedText : listing.at(j);
        if (block.text() == want)
            continue;
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(want, QTextCharFormat());
    }
    cursor.endEditBlock();
    if (trace.markedLine >= 0) {
        // The marked line goes to the top, as far as the view can scroll.
        QScrollBar *bar = ui->RichEdit2->verticalScrollBar();
        bar->setValue(std::min(trace.markedLine, bar->maximum()));
    }
    setCaption(ui->Label1, trace.caption);
}
