/*
 * Turns the exception that ended a slot into a sentence and hands it to the guard's handler or,
 * without one, to an error box.
 */
#include "app/slot_guard.h"

#include "app/app_texts.h"
#include "app/message_box_messenger.h"
#include "base/app_error.h"

#include <QtDebug>

QString failureText(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch clauses sort the failure by type. The first match wins, so
        // bad_alloc must stand before its base std::exception.
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.userText();
    } catch (const std::bad_alloc &) {
        return QString::fromUtf8(apptext::kOutOfMemory);
    } catch (const std::exception &e) {
        return QString::fromUtf8(apptext::kUnexpectedFailure).arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QString::fromUtf8(apptext::kUnexpectedFailure).arg(QString()).trimmed();
    }
}

void tellFailure(Messenger &messenger, std::exception_ptr error)
{
    messenger.error(failureText(error));
}

void SlotGuard::fail(std::exception_ptr error) const noexcept
{
    // A throw from the handler or the box must end here, since leaving a noexcept method would
    // terminate the program.
    try {
        if (m_handler) {
            m_handler(error);
            return;
        }
        MessageBoxMessenger box;
        tellFailure(box, error);
    } catch (...) {
        // The handler itself failed (no memory for the box, say): the event
        // loop must go on all the same.
        qWarning("Morvika: a failure could not be told");
    }
}
