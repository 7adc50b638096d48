// Extras > Extract: the player and cheater reports into a result window.
#include "app/_Main.h"

void TMain::Connectedplayers1Click() {}
void TMain::Cheaters1Click() {}
