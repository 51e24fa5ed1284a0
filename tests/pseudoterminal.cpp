#include "tests/pseudoterminal.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
    // Wide enough that no line wraps, for Wine's console draws each line on it.
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 250;
    if (openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Neither end leaks into the program beyond the stream it is given, nor
    // into a server that outlives it (Wine's), which would keep the terminal
    // open after the program has ended.
    ::fcntl(controller_, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    ::close(controller_);
    if (terminal_ >= 0) {
        ::close(terminal_);
    }
}

void PseudoTerminal::attach(RunSetup& setup, int stream, const std::string& lang) const {
    const int terminal = terminal_;
    const std::function<void()> before = setup.inChild;
    setup.inChild = [before, terminal, stream, lang] {
        if (before) {
            before();
        }
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_CTYPE");
        ::setenv("LANG", lang.c_str(), 1);
        if (::dup2(terminal, stream) < 0) {
            _exit(127);
        }
    };
}

void PseudoTerminal::type(const std::string& text) const {
    termios settings{};
    if (::tcgetattr(terminal_, &settings) != 0) {
        throw std::runtime_error("tcgetattr failed");
    }
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (::tcsetattr(terminal_, TCSANOW, &settings) != 0) {
        throw std::runtime_error("tcsetattr failed");
    }
    if (::write(controller_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("the terminal took not all that was typed");
    }
}

std::string PseudoTerminal::receivedSoFar(int milliseconds) {
    std::string text;
    char block[4096];
    pollfd ready{controller_, POLLIN, 0};
    while (::poll(&ready, 1, text.empty() ? milliseconds : 0) > 0) {
        const ssize_t count = ::read(controller_, block, sizeof block);
        if (count <= 0) {
            break;
        }
        text.append(block, static_cast<std::size_t>(count));
    }
    return text;
}

std::string PseudoTerminal::received() {
    // Once the last descriptor of the terminal's side is closed, reading the
    // controller yields what is left and then fails with EIO. Wine's console
    // may still be drawing when the program's process has ended.
    ::close(terminal_);
    terminal_ = -1;
    std::string text;
    char block[4096];
    for (;;) {
        pollfd ready{controller_, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0) {
            throw std::runtime_error("the terminal's output did not end");
        }
        const ssize_t count = ::read(controller_, block, sizeof block);
        if (count > 0) {
            text.append(block, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return text;
        }
    }
}

std::string screenText(const std::string& text) {
    const bool wine = launcherName() == "wine";
    std::string screen;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && text.find_first_not_of('\r', i) != std::string::npos &&
            text[text.find_first_not_of('\r', i)] == '\n') {
            continue;  // the terminal's (and a text stream's) CR before LF
        }
        if (wine && text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            // A control sequence: parameters and intermediates, then a final
            // byte from '@' to '~'.
            i += 2;
            while (i < text.size() && !(text[i] >= '@' && text[i] <= '~')) {
                ++i;
            }
            continue;
        }
        if (wine && text[i] == '\n') {
            while (!screen.empty() && screen.back() == ' ') {
                screen.pop_back();
            }
        }
        screen += text[i];
    }
    return screen;
}

std::string utf8FromShiftJis(const std::string& bytes) {
    const iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv knows no CP932");
    }
    std::string in = bytes;
    std::string out(4 * bytes.size() + 1, '\0');
    char* inNext = in.data();
    std::size_t inLeft = in.size();
    char* outNext = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &inNext, &inLeft, &outNext, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("not code page 932 text");
    }
    out.resize(out.size() - outLeft);
    return out;
}
