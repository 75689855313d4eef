/*
 * One table of errors feeds two tests. The first hands each error straight to
 * describeListingError; the second lets a repository throw it inside a FileManagerCubit and looks
 * for the same message and code in the holder's state. A new kind of error therefore needs just a
 * new row to be checked at both ends.
 */
#include "features/file_manager/cubit/listing_error.h"

#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/auth/client/http_status_error.h"
#include "utils/auth/client/refreshing_interceptor.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

HttpResponse answer(int status) {
    HttpResponse r;
    r.status = status;
    return r;
}

// `name` labels the row in a failure message; the other fields are the input and the two expected
// results.
struct ErrorCase {
    const char* name;
    std::exception_ptr error;
    QString message;
    std::optional<int> code;
};

// The rows reach each catch branch of describeListingError, the last one through a thrown int.
// RevokedRequestError comes twice, since its code depends on whether it carries an answer.
std::vector<ErrorCase> errorCases() {
    return {
        {"404 answer", std::make_exception_ptr(HttpStatusError(answer(404))),
         "Request failed with status code 404", 404},
        {"403 answer with a message",
         std::make_exception_ptr(HttpStatusError(answer(403), "Forbidden")), "Forbidden", 403},
        {"500 answer", std::make_exception_ptr(HttpStatusError(answer(500), "Server Error")),
         "Server Error", 500},
        {"no access", std::make_exception_ptr(ActionException::noAccess()),
         "Your access to this object has expired", 403},
        {"action error without a status",
         std::make_exception_ptr(ActionException("Copy", QStringLiteral("disk full"))), "disk full",
         std::nullopt},
        {"no network", std::make_exception_ptr(HttpTransportError("Connection refused", 1, 111)),
         "Connection refused", std::nullopt},
        {"refused sign-in after a 401",
         std::make_exception_ptr(RevokedRequestError("sign in again", answer(401))),
         "sign in again", 401},
        {"refused sign-in before sending",
         std::make_exception_ptr(RevokedRequestError("signed out", std::nullopt)), "signed out",
         std::nullopt},
        {"other error", std::make_exception_ptr(std::runtime_error("boom")), "boom", std::nullopt},
        {"not an exception", std::make_exception_ptr(42), "Unknown error", std::nullopt},
    };
}

// A repository whose listing of every folder fails with the error given.
class FailingRepository : public FakeRepository {
public:
    // Has to be set before a listing is asked for: rethrow_exception needs a pointer that is not
    // null.
    std::exception_ptr error;
    QCoro::Task<FileManagerDirectory> getDirectory(FileManagerDirectory, std::optional<int>,
                                                   std::optional<QString>,
                                                   std::optional<SortDescription>) override {
        std::rethrow_exception(error);
        // Not reached, yet needed: it makes this function a coroutine, so the error comes out of
        // the awaited task and not out of the call itself.
        co_return FileManagerDirectory();
    }
};

}  // namespace

TEST(ListingError, KeepsTheStatusOfEveryFailureThatHasOne) {
    for (const ErrorCase& c : errorCases()) {
        const ListingError info = describeListingError(c.error);
        EXPECT_EQ(info.message, c.message) << c.name;
        EXPECT_EQ(info.code, c.code) << c.name;
    }
}

// The tab's error view reads `exceptionCode`: 404 offers the way back to the root, others a
// retry, so the status must reach the state.
TEST(ListingError, TheHolderStateCarriesTheStatusOfAFailedListing) {
    FakeClock clock;  // first, so that it outlives the holder's timers
    TempHydratedStore temp;
    FakeServices services;
    auto repo = std::make_shared<FailingRepository>();
    FileManagerCubit cubit(repo, QStringLiteral("tab"),
                           ListingEnvironment{services, clock, temp.store.get()});
    // One holder goes through all rows, so each failure must replace what the one before it left:
    // the 403 of "no access" has to be gone when the next row expects no code.
    for (const ErrorCase& c : errorCases()) {
        repo->error = c.error;
        runTask(cubit.navigateTo(makeFolder("A")));
        EXPECT_TRUE(cubit.state().hasError) << c.name;
        EXPECT_EQ(cubit.state().errorMessage, c.message) << c.name;
        EXPECT_EQ(cubit.state().exceptionCode, c.code) << c.name;
    }
}
