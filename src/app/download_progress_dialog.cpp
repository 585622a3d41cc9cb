#include "app/download_progress_dialog.h"

#include <QProgressDialog>
#include <QPushButton>

DownloadProgressDialog::DownloadProgressDialog(QWidget *parent, std::function<void()> onCancel)
    : m_dialog(new QProgressDialog(parent))
{
    m_dialog->setWindowTitle(QStringLiteral("Stahování dat"));
    m_dialog->setCancelButtonText(QStringLiteral("Storno"));
    m_dialog->setWindowModality(Qt::WindowModal);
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
    m_dialog->setLabelText(QStringLiteral("Přijato %1 z %1 záznamů").arg(recordsAnnounced));
    m_dialog->setFixedSize(m_dialog->sizeHint());
    m_dialog->setLabelText(QStringLiteral("Přijato 0 z %1 záznamů").arg(recordsAnnounced));
    m_dialog->show();
}

void DownloadProgressDialog::downloadProgress(qint64 recordsReceived, qint64 recordsAnnounced)
{
    m_dialog->setValue(int(std::min<qint64>(recordsReceived, m_dialog->maximum())));
    m_dialog->setLabelText(
        QStringLiteral("Přijato %1 z %2 záznamů").arg(recordsReceived).arg(recordsAnnounced));
}

void DownloadProgressDialog::downloadFinished()
{
    m_finishing = true;
    m_dialog->reset();
    m_dialog->hide();
    m_finishing = false;
}
