// SPDX-License-Identifier: MIT
#include "app/capturemenu.h"

#include "app/capturewatch.h"
#include "app/deviceswindow.h"
#include "core/filewrite.h"
#include "app/placement.h"
#include "app/transactionswindow.h"
#include "app/unit1.h"
#include "core/conversationread.h"
#include "core/devicebook.h"
#include "core/devicewatch.h"
#include "core/mapfiles.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cstring>

namespace zel {

namespace {

std::span<const uint8_t, dump::Size> captureDump(const Acquisition &acquisition)
{
    return std::span<const uint8_t, dump::Size>(acquisition.CaptureBuffer.data(), dump::Size);
}

// The one local file a drop brings, or an empty name.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    return urls.constFirst().toLocalFile();
}

// A further window in the main window's font, down to the widgets for which
// Qt keeps a font of their class (a table's header).
void useFontOf(const QWidget *mainWindow, QWidget *window)
{
    const QFont font = mainWindow->font();
    window->setFont(font);
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->font() != font)
            w->setFont(font);
    }
}

} // namespace

CaptureMenu::CaptureMenu(TForm1 &form, QPlainTextEdit *eventList, std::function<void()> decode)
    : QObject(&form),
      m_form(form),
      m_eventList(eventList),
      m_decode(std::move(decode)),
      m_menu(new QMenu(eventList)),
      m_openDialog(&form, FileNameDialog::Mode::Open, QStringLiteral("Otwórz rozmowę")),
      m_csvDialog(&form, FileNameDialog::Mode::Save, QStringLiteral("Zapisz jako CSV")),
      m_vcdDialog(&form, FileNameDialog::Mode::Save, QStringLiteral("Zapisz jako VCD"))
{
    // A menu is a window of its own and takes Qt's font, not the window's.
    m_menu->setFont(form.font());
    m_menu->addAction(QStringLiteral("Kopiuj"), this, &CaptureMenu::copyEvents);
    m_menu->addAction(QStringLiteral("Zapisz jako CSV…"), this, [this] { saveAs(OutputFormat::Csv); });
    m_menu->addAction(QStringLiteral("Zapisz jako VCD…"), this, [this] { saveAs(OutputFormat::Vcd); });
    m_menu->addAction(QStringLiteral("Transakcje…"), this, &CaptureMenu::showTransactions);
    m_menu->addAction(QStringLiteral("Urządzenia…"), this, &CaptureMenu::showDevices);
    m_eventList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_eventList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A scroll area reports the place in its viewport's coordinates.
        m_menu->popup(m_eventList->viewport()->mapToGlobal(pos));
    });

    auto *open = new QShortcut(QKeySequence::Open, &form);
    connect(open, &QShortcut::activated, this, &CaptureMenu::openConversation);

    // A drop goes to the innermost widget under the pointer that takes
    // drops; the window and every such child pass files on to here.
    form.setAcceptDrops(true);
    form.installEventFilter(this);
    const QList<QWidget *> children = form.findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->acceptDrops())
            w->installEventFilter(this);
    }

    connect(&form.Acquisition, &Acquisition::captureEnded, this, &CaptureMenu::captureChanged);
    // Devices.ini beside Config.ini, read now and whenever it changes.
    m_devices = new DeviceWatch(devicesPathFor(m_form.ConfigPath), this);
    // The register maps: the shipped ones and devices/ beside Devices.ini,
    // read now and whenever they change.
    m_devices->setMapFolders(defaultMapFolders(m_form.ConfigPath));
    m_watch = new CaptureWatch(form, *this);
}

DeviceWatch &CaptureMenu::devices()
{
    return *m_devices;
}

CaptureMenu::~CaptureMenu() = default;

void CaptureMenu::copyEvents()
{
    const QTextCursor cursor = m_eventList->textCursor();
    QString text;
    if (cursor.hasSelection()) {
        text = cursor.selection().toPlainText();
    } else {
        text = m_eventList->toPlainText();
        if (!text.isEmpty())
            text += QLatin1Char('\n'); // every line ends as a pasted line should
    }
    QGuiApplication::clipboard()->setText(text);
}

void CaptureMenu::saveAs(OutputFormat format)
{
    FileNameDialog &dialog = format == OutputFormat::Vcd ? m_vcdDialog : m_csvDialog;
    const QString name = dialog.ask();
    if (name.isEmpty())
        return;
    // Rendered after the dialog: an acquisition may have ended meanwhile.
    const QByteArray text = renderDump(format, captureDump(m_form.Acquisition));
    if (const IoError error = replaceFileContents(name, text))
        m_form.reportIoFailure(error);
}

void CaptureMenu::showTransactions()
{
    if (!m_transactions) {
        m_transactions = new TFormTransakcje(&m_form);
        useFontOf(&m_form, m_transactions);
        m_transactions->showCapture(captureDump(m_form.Acquisition), &devices().lastMeaning());
        m_watch->attach(m_transactions);
        connect(m_transactions, &TFormTransakcje::eventChosen, this, &CaptureMenu::scrollEventListTo);
        zel::placeBeside(m_transactions, &m_form);
    }
    m_transactions->show();
    m_transactions->raise();
    m_transactions->activateWindow();
}

void CaptureMenu::showDevices()
{
    if (!m_devicesWindow) {
        m_devicesWindow = new TFormUrzadzenia(devices(), &m_form);
        useFontOf(&m_form, m_devicesWindow);
        placeBeside(m_devicesWindow, &m_form);
    }
    m_devicesWindow->show();
    m_devicesWindow->raise();
    m_devicesWindow->activateWindow();
}

void CaptureMenu::openConversation()
{
    const QString name = m_openDialog.ask();
    if (!name.isEmpty())
        reopen(name);
}

bool CaptureMenu::reopen(const QString &path)
{
    QByteArray bytes;
    qint64 size = 0;
    if (const IoError error = readConversation(path, qsizetype(CaptureSize), bytes, &size)) {
        m_form.reportIoFailure(error);
        return false;
    }
    // A longer file is something else: showing its start, and letting the
    // diskette save that start over it, would lose the rest.
    if (size > qint64(CaptureSize)) {
        m_form.reportFileProblem(conversationTooLongText(size, qsizetype(CaptureSize)));
        return false;
    }
    showBytes(bytes);
    return true;
}

void CaptureMenu::showBytes(const QByteArray &bytes)
{
    Acquisition &acquisition = m_form.Acquisition;
    // The user asked for these bytes: a running acquisition ends here,
    // unshown, so that its polls cannot add to them.
    acquisition.abandon();
    acquisition.CaptureBuffer.fill(0);
    const size_t n = std::min(size_t(bytes.size()), acquisition.CaptureBuffer.size());
    std::memcpy(acquisition.CaptureBuffer.data(), bytes.constData(), n);
    acquisition.CaptureCount = uint32_t(n);
    m_decode();
    captureChanged();
    Q_EMIT captureReplaced();
}

void CaptureMenu::scrollEventListTo(int eventIndex)
{
    const QTextBlock block = m_eventList->document()->findBlockByNumber(eventIndex);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    m_eventList->setTextCursor(cursor);
    // One block is one line in the event list: the scroll bar counts them.
    m_eventList->verticalScrollBar()->setValue(eventIndex);
}

void CaptureMenu::captureChanged()
{
    devices().addCapture(captureDump(m_form.Acquisition));
    if (m_transactions)
        m_transactions->showCapture(captureDump(m_form.Acquisition), &devices().lastMeaning());
}

bool CaptureMenu::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The main window always closes, and with it the program.
        if (watched == &m_form && m_transactions)
            m_transactions->hide();
        if (watched == &m_form && m_devicesWindow)
            m_devicesWindow->hide();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (droppedFile(drag->mimeData()).isEmpty())
            break;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString name = droppedFile(drop->mimeData());
        if (name.isEmpty())
            break;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Read once the drop has ended: a report box must not hold up the
        // program the file came from.
        QMetaObject::invokeMethod(this, [this, name] { reopen(name); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zel
