// Search > Find and Find next.
#include "app/_Main.h"

void TMain::setUpFind() {}
void TMain::SearchFind1Execute(TextCommandTarget *) {}
void TMain::SearchFindNext1Execute(TextCommandTarget *) {}
bool TMain::SearchTextPresent() const { return false; }
