/*
 * Loads the system math library by name, looks up and calls its symbols, and checks how failures,
 * moves and the default state are reported.
 */
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>
#include <utility>

TEST(DynamicLibrary, LoadsALibraryAndCallsAFunction)
{
    platform::DynamicLibrary library("libm.so.6");
    ASSERT_TRUE(library.isLoaded()) << library.error();
    // function<> returns the symbol already cast to the given pointer type.
    const auto cosine = library.function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    // Moving hands the library over; the moved-from object no longer owns it.
    platform::DynamicLibrary moved = std::move(library);
    // After the move only `moved` owns the handle; lookups through it still work.
    EXPECT_FALSE(library.isLoaded());
    EXPECT_NE(moved.symbol("sin"), nullptr);
}

TEST(DynamicLibrary, FailuresGiveNothingAndAReason)
{
    platform::DynamicLibrary missing("libcorvane-does-not-exist.so");
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_FALSE(missing.error().empty());
    EXPECT_EQ(missing.symbol("cos"), nullptr);

    platform::DynamicLibrary library("libm.so.6");
    ASSERT_TRUE(library.isLoaded());
    EXPECT_EQ(library.symbol("no_such_function_corvane"), nullptr);
    // error() describes the latest lookup: a failed one sets it and the successful one that
    // follows clears it.
    EXPECT_FALSE(library.error().empty());
    EXPECT_NE(library.symbol("cos"), nullptr);
    EXPECT_TRUE(library.error().empty());

    // A default-constructed library holds nothing and resolves nothing.
    platform::DynamicLibrary none;
    EXPECT_FALSE(none.isLoaded());
    EXPECT_EQ(none.symbol("cos"), nullptr);
}
