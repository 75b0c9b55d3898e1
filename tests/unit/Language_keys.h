// For tests that check the text keys the code asks for against lang.en.
#pragma once

#include "Host.h"

#include "framework/Helpfunctions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

// lang.en of the source tree as key -> text ("\n" left as written); a line
// that is not "key=text", or a key given twice, fails the running test.
inline std::map<std::string, std::string> englishTexts()
{
    std::map<std::string, std::string> texts;
    std::ifstream in(REMARKON_SOURCE_DIR "/data/remarkon_data/lang.en", std::ios::binary);
    EXPECT_TRUE(in) << "lang.en is missing";
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            ADD_FAILURE() << "lang.en line " << number << " is not key=text: " << line;
            continue;
        }
        const std::string key = line.substr(0, eq);
        if (!texts.emplace(key, line.substr(eq + 1)).second)
            ADD_FAILURE() << "lang.en holds " << key << " twice";
    }
    return texts;
}

// The keys the plugin asked the stand-in host for since its last reset, in order.
inline std::vector<std::string> askedKeys()
{
    std::vector<std::string> keys;
    for (const auto& c : host::state().calls)
        if (c.name == "get_text")
            keys.push_back(wideToUtf8(c.args.substr(c.args.find(L", ") + 2)));
    return keys;
}
