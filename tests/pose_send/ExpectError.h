// One check for the errors pose-send reports: the call throws PoseSendError of the kind given,
// with exactly the message given.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "PoseSendError.h"

namespace testing_errors {

template <typename Call>
void ExpectError(posesend::PoseSendError::Kind kind, const std::string& message, Call&& call) {
    try {
        call();
        ADD_FAILURE() << "accepted, where the message should be: " << message;
    } catch (const posesend::PoseSendError& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
        EXPECT_EQ(error.what(), message);
    }
}

}  // namespace testing_errors
