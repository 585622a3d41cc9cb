// Callers decide by the kind of a failure, never by its words.
#include "base/app_error.h"
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <exception>

namespace
{

// An exception_ptr gives no direct access to its object, so it is rethrown and caught here.
// Catching by reference to the base takes derived errors without slicing; anything that is not an
// AppError leaves the function and fails the test.
FaultKind kindOf(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const AppError &err) {
        return err.kind();
    }
}

} // namespace

TEST(AppError, EachFamilyMemberCarriesItsKind)
{
    struct Case {
        std::exception_ptr error;
        FaultKind kind;
    };
    const QString text = QStringLiteral("Soubor s daty nelze použít.");
    // The last case passes no kind at all: the one-argument constructor must then give Io.
    for (const Case &c :
         {Case{std::make_exception_ptr(StoreError(text)), FaultKind::Store},
          Case{std::make_exception_ptr(SerialPortError(text)), FaultKind::Io},
          Case{std::make_exception_ptr(cli::UsageError(text)), FaultKind::Usage},
          Case{std::make_exception_ptr(AppError(FaultKind::Timeout, text)), FaultKind::Timeout},
          Case{std::make_exception_ptr(AppError(text)), FaultKind::Io}}) {
        EXPECT_EQ(kindOf(c.error), c.kind);
        try {
            std::rethrow_exception(c.error);
        } catch (const AppError &e) {
            EXPECT_EQ(e.userText(), text);
            // The text has Czech letters, so what() is compared with its UTF-8 bytes.
            EXPECT_STREQ(e.what(), text.toStdString().c_str());
        }
    }
}
