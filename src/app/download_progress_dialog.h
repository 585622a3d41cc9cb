#pragma once
#include "device/device_protocol.h"

#include <functional>

class QProgressDialog;
class QWidget;

// Shows how much of an announced block has arrived, with "Storno" to give up.
class DownloadProgressDialog : public DownloadProgress
{
  public:
    DownloadProgressDialog(QWidget *parent, std::function<void()> onCancel);
    ~DownloadProgressDialog() override;

    void downloadStarted(qint64 recordsAnnounced) override;
    void downloadProgress(qint64 recordsReceived, qint64 recordsAnnounced) override;
    void downloadFinished() override;

    QProgressDialog *dialog() const { return m_dialog; }

  private:
    QProgressDialog *m_dialog;
    bool m_finishing = false;
};
