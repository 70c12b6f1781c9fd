#include "Form.h"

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
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

} // namespace kv::form
