/*
 * Joins fixed Shift_JIS fragments with the names, counts and reasons a test passes in, giving the
 * complete lines that tests compare with captured output. The constants are pieces shared by
 * several messages, and the functions put them in the order in which the program prints them.
 * Apart from writeErrorPrefix, every function returns a text that ends in a newline, so tests can
 * add up the lines of a whole run with plain concatenation. Nothing here calls into the program,
 * so a wording changed there makes the comparisons fail until the bytes here are changed too.
 */
#pragma once
// What the program prints, as Shift_JIS bytes, written out independently of
// the program's own message table.

#include <string>

namespace expected {

const std::string Title1 = "\x83\x67\x83\x8b\x83\x94\x83\x40\x83\x6a\x83\x4e";  // トルヴァニク
// Built from Title1 when the program starts, so it has to stay below it: constants of one source
// are initialised from top to bottom.
const std::string Title2 = Title1 + "II";  // トルヴァニクII
const std::string GameDisk =
    "\x83\x51\x81\x5b\x83\x80\x83\x66\x83\x42\x83\x58\x83\x4e";  // ゲームディスク
const std::string UserDisk =
    "\x83\x86\x81\x5b\x83\x55\x81\x5b\x83\x66\x83\x42\x83\x58\x83\x4e";  // ユーザーディスク
const std::string Recognised =
    "\x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // を認識しました

// ファイルをオープンできません.
const std::string OpenFailure =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n";

// "トルヴァニク : ゲームディスクAを認識しました. \n" and its seven siblings.
inline std::string recognised(int title, char letter) {
    // The letter 'U' selects the user disk, whose line carries no letter; any other letter is
    // appended to the game disk's name, so 'C' gives ゲームディスクC.
    const std::string disk = letter == 'U' ? UserDisk : GameDisk + letter;
    // The space between the full stop and the newline is part of the message.
    return (title == 1 ? Title1 : Title2) + " : " + disk + Recognised + ". \n";
}

// The newline has to be included: the test for missing data erases exactly this text from a whole
// disk's output and would otherwise leave a blank line behind.
inline std::string cutting(const std::string& name) {
    return "cutting ... " + name + "\n";
}

// "警告: %s は %d バイト中 %d バイトしか読めませんでした.\n"
inline std::string shortRun(const std::string& name, int asked, int written) {
    // The size asked for comes before the size written: 1536 and 1024 read as "1536 バイト中 1024
    // バイト". A hexadecimal escape takes every hexadecimal digit that follows it, so the character
    // after one must not be such a digit; here a colon or a space ends it.
    return "\x8c\x78\x8d\x90: " + name + " \x82\xcd " + std::to_string(asked) +
           " \x83\x6f\x83\x43\x83\x67\x92\x86 " + std::to_string(written) +
           " \x83\x6f\x83\x43\x83\x67\x82\xb5\x82\xa9\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd.\n";
}

// "警告: %s には読み取りに失敗したセクタ %d 個のデータが含まれます. d88info %s
// で確かめてください.\n"
inline std::string failedReads(const std::string& name, int records, const std::string& image) {
    // One of the splits falls between the two bytes of す. That changes nothing, because adjacent
    // literals are joined after their escapes have been read.
    return "\x8c\x78\x8d\x90: " + name +
           " \x82\xc9\x82\xcd\x93\xc7\x82\xdd\x8e\xe6\x82\xe8\x82\xc9\x8e\xb8\x94\x73\x82\xb5"
           "\x82\xbd\x83\x5a\x83\x4e\x83\x5e " +
           std::to_string(records) +
           " \x8c\xc2\x82\xcc\x83\x66\x81\x5b\x83\x5e\x82\xaa\x8a\xdc\x82\xdc\x82\xea\x82\xdc\x82"
           "\xb7. d88info " +
           image + " \x82\xc5\x8a\x6d\x82\xa9\x82\xdf\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n";
}

// "警告: %s のデータはこのディスクにありません. 切り出しませんでした.\n"
inline std::string missingData(const std::string& name) {
    return "\x8c\x78\x8d\x90: " + name +
           " \x82\xcc\x83\x66\x81\x5b\x83\x5e\x82\xcd\x82\xb1\x82\xcc\x83\x66\x83\x42\x83\x58"
           "\x83\x4e\x82\xc9\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1. \x90\xd8\x82\xe8\x8f\x6f\x82"
           "\xb5\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd.\n";
}

// "エラー: %s を書き込めません: " before the system's reason.
inline std::string writeErrorPrefix(const std::string& name) {
    // Kept apart from writeError for tests that cannot know the system's reason and compare only
    // the start of the line.
    return "\x83\x47\x83\x89\x81\x5b: " + name +
           " \x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1: ";
}

// "エラー: %s を書き込めません: %s\n"
inline std::string writeError(const std::string& name, const std::string& reason) {
    return writeErrorPrefix(name) + reason + "\n";
}

const std::string Error = "\x83\x47\x83\x89\x81\x5b: ";  // エラー:
// Goes on from a preceding "the same as" and brings the full stop and newline, so functions that
// end with it add neither.
const std::string NotWritten =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc8\x82\xcc\x82\xc5\x8f\x91\x82\xab\x8d\x9e\x82"
    "\xdd\x82\xdc\x82\xb9\x82\xf1.\n";  // ファイルなので書き込みません.

// "エラー: %s を読み込めません: %s\n"
inline std::string readError(const std::string& image, const std::string& reason) {
    return Error + image +
           " \x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1: " + reason + "\n";
}

// "エラー: %s はシークできません. 通常のファイルを指定してください.\n"
inline std::string notSeekable(const std::string& image) {
    return Error + image +
           " \x82\xcd\x83\x56\x81\x5b\x83\x4e\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1. "
           "\x92\xca\x8f\xed\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8e\x77\x92\xe8\x82\xb5"
           "\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n";
}

// "エラー: %s は読み込み中に短くなりました. 切り出しを中止します.\n"
inline std::string imageShrank(const std::string& image) {
    return Error + image +
           " \x82\xcd\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x92\x86\x82\xc9\x92\x5a\x82\xad\x82\xc8\x82"
           "\xe8\x82\xdc\x82\xb5\x82\xbd. \x90\xd8\x82\xe8\x8f\x6f\x82\xb5\x82\xf0\x92\x86\x8e\x7e\x82"
           "\xb5\x82\xdc\x82\xb7.\n";
}

// "エラー: %s を書き込めません: 一時ファイルの名前が空いていません\n"
inline std::string noTemporaryName(const std::string& name) {
    // The reason is the program's own text and already ends in a newline, hence the prefix alone
    // and not writeError.
    return writeErrorPrefix(name) +
           "\x88\xea\x8e\x9e\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x96\xbc\x91\x4f\x82\xaa\x8b"
           "\xf3\x82\xa2\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\n";
}

// "警告: %s には 64 枚を超えるディスクがあります. 最初の 64 枚だけを読みます.\n"
inline std::string tooManyDisks(const std::string& image) {
    // The limit appears twice in the text. The space before each 64 also ends the escape in front
    // of it: "\xcd64" would be read as one number too large for a byte.
    return "\x8c\x78\x8d\x90: " + image +
           " \x82\xc9\x82\xcd 64 \x96\x87\x82\xf0\x92\xb4\x82\xa6\x82\xe9\x83\x66\x83\x42\x83\x58"
           "\x83\x4e\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7. \x8d\xc5\x8f\x89\x82\xcc 64 \x96\x87"
           "\x82\xbe\x82\xaf\x82\xf0\x93\xc7\x82\xdd\x82\xdc\x82\xb7.\n";
}

// "エラー: 標準出力に書き込めません: %s\n"
inline std::string standardOutputError(const std::string& reason) {
    return Error +
           "\x95\x57\x8f\x80\x8f\x6f\x97\xcd\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82"
           "\xb9\x82\xf1: " +
           reason + "\n";
}

// "エラー: %s は読み込み中のイメージと同じファイルなので書き込みません.\n"
inline std::string sameAsImage(const std::string& name) {
    return Error + name +
           " \x82\xcd\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x92\x86\x82\xcc\x83\x43\x83\x81\x81\x5b\x83"
           "\x57\x82\xc6\x93\xaf\x82\xb6" +
           NotWritten;
}

// "エラー: %s は標準出力と同じファイルなので書き込みません.\n"
inline std::string sameAsOutput(const std::string& name) {
    return Error + name + " \x82\xcd\x95\x57\x8f\x80\x8f\x6f\x97\xcd\x82\xc6\x93\xaf\x82\xb6" +
           NotWritten;
}

const std::string StandardOutput = "\x95\x57\x8f\x80\x8f\x6f\x97\xcd";  // 標準出力
const std::string StandardError =
    "\x95\x57\x8f\x80\x83\x47\x83\x89\x81\x5b\x8f\x6f\x97\xcd";  // 標準エラー出力
// Has no space of its own: sameAsErrorOutput joins it straight to Japanese text, while the two
// functions below put a space between it and the image's name.
const std::string SameFile = "\x82\xc6\x93\xaf\x82\xb6";         // と同じ

// "エラー: %s は標準エラー出力と同じファイルなので書き込みません.\n"
inline std::string sameAsErrorOutput(const std::string& name) {
    return Error + name + " \x82\xcd" + StandardError + SameFile + NotWritten;
}

// "エラー: 標準出力は %s と同じファイルなので書き込みません.\n"
inline std::string outputIsImage(const std::string& image) {
    // The stream is the subject here and the image what it is compared with, the reverse of
    // sameAsImage and sameAsOutput, where the file refused is named first.
    return Error + StandardOutput + "\x82\xcd " + image + " " + SameFile + NotWritten;
}

// "エラー: 標準エラー出力は %s と同じファイルなので書き込みません.\n"
inline std::string errorOutputIsImage(const std::string& image) {
    return Error + StandardError + "\x82\xcd " + image + " " + SameFile + NotWritten;
}

}  // namespace expected
