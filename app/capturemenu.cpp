// SPDX-License-Identifier: MIT
#include "app/capturemenu.h"

#include "app/filewrite.h"
#include "app/placement.h"
#include "app/transactionswindow.h"
#include "app/unit1.h"
#include "settings/conversationread.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextDocumentFragment>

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
        m_transactions->showCapture(captureDump(m_form.Acquisition));
        zel::placeBeside(m_transactions, &m_form);
    }
    m_transactions->show();
    m_transactions->raise();
    m_transactions->activateWindow();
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
    if (const IoError error = readConversation(path, qsizetype(CaptureSize), bytes)) {
        m_form.reportIoFailure(error);
        return false;
    }
    Acquisition &acquisition = m_form.Acquisition;
    // The user asked for the file: a running acquisition ends here, unshown,
    // so that its polls cannot add to the file's bytes.
    acquisition.abandon();
    acquisition.CaptureBuffer.fill(0);
    std::memcpy(acquisition.CaptureBuffer.data(), bytes.constData(), size_t(bytes.size()));
    acquisition.CaptureCount = uint32_t(bytes.size());
    m_decode();
    captureChanged();
    return true;
}

void CaptureMenu::captureChanged()
{
    if (m_transactions)
        m_transactions->showCapture(captureDump(m_form.Acquisition));
}

bool CaptureMenu::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The main window always closes, and with it the program.
        if (watched == &m_form && m_transactions)
            m_transactions->hide();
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
