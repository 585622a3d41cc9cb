#include "app/download_progress_dialog.h"

#include "app/app_texts.h"
#include "app/dialog_texts.h"

#include <QProgressDialog>
#include <QPushButton>

namespace
{
QString receivedText(qint64 received, qint64 announced)
{
    return QString::fromUtf8(dialogtext::kReceived).arg(received).arg(announced);
}
} // namespace

DownloadProgressDialog::DownloadProgressDialog(QWidget *parent, std::function<void()> onCancel)
    : m_dialog(new QProgressDialog(parent))
{
    m_dialog->setWindowTitle(QString::fromUtf8(dialogtext::kDownloadTitle));
    m_dialog->setCancelButtonText(QString::fromUtf8(apptext::kCancel));
    // The chart, the map and the details are windows of their own beside
    // the main one: none of them may start an edit while a download runs.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->reset();
    m_dialog->hide();
    QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [this, onCancel = std::move(onCancel)] {
        // Hiding the dialog at the end of a download also raises canceled.
        if (!m_finishing)
            onCancel();
    });
}

DownloadProgressDialog::~DownloadProgressDialog() = default;

void DownloadProgressDialog::downloadStarted(qint64 recordsAnnounced)
{
    m_dialog->setRange(0, int(std::min<qint64>(recordsAnnounced, INT_MAX)));
    m_dialog->setValue(0);
    // Fixed in size, as every other dialog, at the size of its longest label.
    m_dialog->setMinimumSize(0, 0);
    m_dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_dialog->setLabelText(receivedText(recordsAnnounced, recordsAnnounced));
    m_dialog->setFixedSize(m_dialog->sizeHint());
    m_dialog->setLabelText(receivedText(0, recordsAnnounced));
    m_dialog->show();
}

void DownloadProgressDialog::downloadProgress(qint64 recordsReceived, qint64 recordsAnnounced)
{
    m_dialog->setValue(int(std::min<qint64>(recordsReceived, m_dialog->maximum())));
    m_dialog->setLabelText(receivedText(recordsReceived, recordsAnnounced));
}

void DownloadProgressDialog::downloadFinished()
{
    m_finishing = true;
    m_dialog->reset();
    m_dialog->hide();
    m_finishing = false;
}
