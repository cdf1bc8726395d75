#include "dialogue/dialogue.h"

int main() { testg::dialogue::runDialogue(); }
