#pragma once
// The one guard of every entry point that Qt calls (a menu item, a button, a
// choice in a list, a timer): no exception ever leaves a slot into Qt, and
// every failure ends in a message box that says what went wrong.
#include <QString>
#include <exception>
#include <functional>

class Messenger;

// The words for a failure that ended an action: an AppError's own text, and
// for anything else a sentence that still says something went wrong.
QString failureText(std::exception_ptr error);

// An error box with failureText(): what a slot's failure ends in unless the
// owner of the slot handles it itself.
void tellFailure(Messenger &messenger, std::exception_ptr error);

class SlotGuard
{
  public:
    using Handler = std::function<void(std::exception_ptr)>;
    // Without a handler a failure is told in an error box of its own.
    explicit SlotGuard(Handler handler = {}) : m_handler(std::move(handler)) {}
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // For a dialog opened from a guarded one, so that both end in one place.
    const Handler &handler() const { return m_handler; }

    template <typename Fn> void operator()(Fn &&fn) const noexcept
    {
        try {
            fn();
        } catch (...) {
            fail(std::current_exception());
        }
    }

  private:
    void fail(std::exception_ptr error) const noexcept;
    Handler m_handler;
};
