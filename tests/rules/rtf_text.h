#pragma once
// The text of a read help text as the tests compare it: the paragraphs'
// texts joined by line feeds.
#include <string>

#include "platform/rtf/rtfreader.h"

namespace kldtest {

inline std::string joinedText(const kld::rtf::Document& d)
{
    std::string out;
    for (std::size_t i = 0; i < d.paragraphs.size(); ++i) {
        if (i > 0) out += '\n';
        out += d.paragraphs[i].text();
    }
    return out;
}

} // namespace kldtest
