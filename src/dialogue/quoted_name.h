#pragma once

#include <string>
#include <string_view>

namespace testg::dialogue {

// A file name or an argument as a message shows it: between apostrophes, with every
// byte that a terminal would act on or that is not valid UTF-8 written as an escape, in
// the form a POSIX shell reads back ($'...', as GNU tools quote names): 'a b', 'it'\''s',
// 'a'$'\n''b', ''$'\033''[2J'. Valid UTF-8 text is shown as it is, so the message stays
// one line and sends nothing but text to the terminal.
std::string quotedName(std::string_view name);

}  // namespace testg::dialogue
