#pragma once
// A pseudo-terminal for a program the tests start: one of its streams is the
// terminal's side (a terminal to isatty, as an interactive shell gives it),
// and the test reads what the terminal received.

#include <string>

#include "tests/toolrun.h"

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Makes descriptor `stream` (0, 1 or 2) of the program the terminal, in a
    // locale of `lang` alone (LC_ALL and LC_CTYPE unset), whatever else
    // `setup` does; the other stream is captured as ever.
    void attach(RunSetup& setup, int stream, const std::string& lang) const;

    // Types `text` on the terminal's keyboard, for the program to read.
    // Nothing is echoed, so that the terminal shows only what the program
    // wrote.
    void type(const std::string& text) const;

    // What the terminal has received while the program runs, waiting
    // `milliseconds` at most for the first of it; "" when nothing came.
    std::string receivedSoFar(int milliseconds);

    // Everything the terminal received (since receivedSoFar), once the
    // program has ended. Call it once.
    std::string received();

private:
    int controller_ = -1;
    int terminal_ = -1;
};

// A program's text (from a terminal or a redirected stream) as a person sees
// it: lines ending in "\n", the carriage returns before each taken out (the
// terminal puts one there, a Windows text stream another). Under Wine the
// console draws on the terminal, with control sequences between the
// characters and an erase in place of a line's trailing blanks; those are
// taken out, and trailing blanks of both texts with them, so that the two
// compare.
std::string screenText(const std::string& text);

// The code page 932 `bytes` as UTF-8, converted whole by iconv.
std::string utf8FromShiftJis(const std::string& bytes);
