/*
 * Builds the wording the window shows: the instructions joined into one text, and failure messages
 * given a capital and a full stop.
 */
#include "Form.h"

#include <algorithm>

namespace kv::form {

std::string instructions(std::string_view lineBreak)
{
    std::string text;
    for (std::size_t i = 0; i < InstructionLines.size(); ++i) {
        if (i > 0)
            text += lineBreak;
        text += InstructionLines[i];
    }
    return text;
}

std::string errorBoxText(std::string message)
{
    // Compared as unsigned, so a last byte above 127, as in UTF-8 text, also gets the full stop
    // where char is signed.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

std::string sentenceStart(std::string message)
{
    // Without a space find gives npos, and substr then takes the whole message.
    const std::size_t end = message.find(' ');
    const std::string_view word = std::string_view(message).substr(0, end);
    const bool isWord = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (isWord && message[0] >= 'a' && message[0] <= 'z')
        message[0] = static_cast<char>(message[0] - 'a' + 'A');
    return message;
}

} // namespace kv::form
