#pragma once

#include <string>

namespace testg::dialogue {

// A finite double as the record writes it: the shortest text that reads back to the same
// double and has a fraction or an exponent ("5.0", "-0.0", "1e+19", "0.04061666666666665").
void appendReal(std::string& text, double value);
std::string realText(double value);

}  // namespace testg::dialogue
