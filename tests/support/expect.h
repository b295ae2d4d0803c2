#pragma once

#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>

// Asserts that `statement` throws a PatchError whose sentence is exactly `sentence`.
#define EXPECT_PATCH_ERROR(statement, sentence)                                              \
    do {                                                                                    \
        try {                                                                               \
            statement;                                                                      \
            ADD_FAILURE() << "expected PatchError: " << (sentence);                        \
        } catch (const ::ostrevane::core::PatchError& e__) {                                \
            EXPECT_EQ(std::string(e__.what()), std::string(sentence));                      \
        }                                                                                   \
    } while (0)
