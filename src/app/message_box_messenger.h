#pragma once
#include "base/messenger.h"

class QWidget;

// Shows messages as modal message boxes with Czech titles and buttons.
class MessageBoxMessenger : public Messenger
{
  public:
    explicit MessageBoxMessenger(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    MsgAnswer show(MsgKind kind, const QString &text, MsgButtons buttons) override;
    bool ask(MsgKind kind, const QString &text, const QString &act, const QString &back) override;

  private:
    QWidget *m_parent;
};
