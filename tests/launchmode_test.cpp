// The launch mode decided from the facts of a start: only a program alone on
// its console, with all three standard handles on it, and not under Wine, was
// started by Explorer.

#include "tolvcut/launchmode.h"

#include <gtest/gtest.h>

namespace {

struct Start {
    const char* what;
    LaunchFacts facts;  // console processes; input, output, error on it; under Wine
    LaunchMode mode;
};

constexpr LaunchMode Shell = LaunchMode::FromShell;
constexpr LaunchMode Explorer = LaunchMode::FromExplorer;

const Start Starts[] = {
    {"dropped on its icon, or double-clicked", {1, true, true, true, false}, Explorer},
    {"from cmd, which shares its console", {2, true, true, true, false}, Shell},
    {"from PowerShell in Windows Terminal", {3, true, true, true, false}, Shell},
    {"with no console at all", {0, false, false, false, false}, Shell},
    {"a console of its own, standard input a pipe", {1, false, true, true, false}, Shell},
    {"a console of its own, standard output a file", {1, true, false, true, false}, Shell},
    {"a console of its own, standard error a file", {1, true, true, false, false}, Shell},
    {"a console of its own, every stream redirected", {1, false, false, false, false}, Shell},
    {"from cmd, output redirected", {2, true, false, true, false}, Shell},
    {"under Wine from a Unix terminal", {1, true, true, true, true}, Shell},
    {"under Wine, streams redirected", {0, false, false, false, true}, Shell},
    {"under Wine, from its cmd", {2, true, true, true, true}, Shell},
};

TEST(LaunchMode, OnlyExplorersStartIsTheDropMode) {
    for (const Start& start : Starts) {
        SCOPED_TRACE(start.what);
        EXPECT_EQ(launchModeFor(start.facts), start.mode);
    }
}

}  // namespace
