/*
 * Offers one operation without parameters for each level from 2 to 30, so that a button can open a
 * fixed level scene. Every GoToNextLevel method ends in load, which hands a scene path to the
 * engine. Levels 2 to 4 spell their path out, while levels 5 to 30 share a pattern and go through
 * loadNumbered. No state is kept: the target depends on the method called, not on the current
 * scene or on stored progress.
 */
#include "navigation/NextButtonAnimals.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace tess {

// The strings are the names the operations are registered under. They are separate from the method
// names, so renaming a method does not rename its operation.
TESS_COMPONENT(NextButtonAnimals) {
  t.operation("GoToNextLevel2", &NextButtonAnimals::GoToNextLevel2);
  t.operation("GoToNextLevel3", &NextButtonAnimals::GoToNextLevel3);
  t.operation("GoToNextLevel04", &NextButtonAnimals::GoToNextLevel04);
  t.operation("GoToNextLevel05", &NextButtonAnimals::GoToNextLevel05);
  t.operation("GoToNextLevel06", &NextButtonAnimals::GoToNextLevel06);
  t.operation("GoToNextLevel07", &NextButtonAnimals::GoToNextLevel07);
  t.operation("GoToNextLevel08", &NextButtonAnimals::GoToNextLevel08);
  t.operation("GoToNextLevel09", &NextButtonAnimals::GoToNextLevel09);
  t.operation("GoToNextLevel10", &NextButtonAnimals::GoToNextLevel10);
  t.operation("GoToNextLevel11", &NextButtonAnimals::GoToNextLevel11);
  t.operation("GoToNextLevel12", &NextButtonAnimals::GoToNextLevel12);
  t.operation("GoToNextLevel13", &NextButtonAnimals::GoToNextLevel13);
  t.operation("GoToNextLevel14", &NextButtonAnimals::GoToNextLevel14);
  t.operation("GoToNextLevel15", &NextButtonAnimals::GoToNextLevel15);
  t.operation("GoToNextLevel16", &NextButtonAnimals::GoToNextLevel16);
  t.operation("GoToNextLevel17", &NextButtonAnimals::GoToNextLevel17);
  t.operation("GoToNextLevel18", &NextButtonAnimals::GoToNextLevel18);
  t.operation("GoToNextLevel19", &NextButtonAnimals::GoToNextLevel19);
  t.operation("GoToNextLevel20", &NextButtonAnimals::GoToNextLevel20);
  t.operation("GoToNextLevel21", &NextButtonAnimals::GoToNextLevel21);
  t.operation("GoToNextLevel22", &NextButtonAnimals::GoToNextLevel22);
  t.operation("GoToNextLevel23", &NextButtonAnimals::GoToNextLevel23);
  t.operation("GoToNextLevel24", &NextButtonAnimals::GoToNextLevel24);
  t.operation("GoToNextLevel25", &NextButtonAnimals::GoToNextLevel25);
  t.operation("GoToNextLevel26", &NextButtonAnimals::GoToNextLevel26);
  t.operation("GoToNextLevel27", &NextButtonAnimals::GoToNextLevel27);
  t.operation("GoToNextLevel28", &NextButtonAnimals::GoToNextLevel28);
  t.operation("GoToNextLevel29", &NextButtonAnimals::GoToNextLevel29);
  t.operation("GoToNextLevel30", &NextButtonAnimals::GoToNextLevel30);
}

// Loads by path, unlike MainMenu::LoadLevel, which passes a build index.
void NextButtonAnimals::load(const std::string& path) { engine().loadScene(path); }

// Pads the number to two digits: 5 gives "Scenes/Levels/Level05" and 12 gives
// "Scenes/Levels/Level12".
void NextButtonAnimals::loadNumbered(int level) {
  const std::string number = std::to_string(level);
  // The parentheses are needed because `+` and `<` bind tighter than `?:`.
  load("Scenes/Levels/Level" + (level < 10 ? "0" + number : number));
}

// Cannot go through loadNumbered, which would build "Scenes/Levels/Level02", another folder and
// another spelling.
void NextButtonAnimals::GoToNextLevel2() { load("_Tessarine/Animal/level2"); }
void NextButtonAnimals::GoToNextLevel3() { load("_Tessarine/Animal/level3"); }
// The zero is in the method name only; the path ends in a plain "level4".
void NextButtonAnimals::GoToNextLevel04() { load("_Tessarine/Animal/level4"); }
// The argument alone picks the scene, so it has to agree with the method name. It is written
// without the zero, because a leading zero makes a C++ literal octal, and 08 or 09 would not
// compile.
void NextButtonAnimals::GoToNextLevel05() { loadNumbered(5); }
void NextButtonAnimals::GoToNextLevel06() { loadNumbered(6); }
void NextButtonAnimals::GoToNextLevel07() { loadNumbered(7); }
void NextButtonAnimals::GoToNextLevel08() { loadNumbered(8); }
void NextButtonAnimals::GoToNextLevel09() { loadNumbered(9); }
// From here on the number has two digits already and goes into the path unpadded.
void NextButtonAnimals::GoToNextLevel10() { loadNumbered(10); }
void NextButtonAnimals::GoToNextLevel11() { loadNumbered(11); }
void NextButtonAnimals::GoToNextLevel12() { loadNumbered(12); }
void NextButtonAnimals::GoToNextLevel13() { loadNumbered(13); }
void NextButtonAnimals::GoToNextLevel14() { loadNumbered(14); }
void NextButtonAnimals::GoToNextLevel15() { loadNumbered(15); }
void NextButtonAnimals::GoToNextLevel16() { loadNumbered(16); }
void NextButtonAnimals::GoToNextLevel17() { loadNumbered(17); }
void NextButtonAnimals::GoToNextLevel18() { loadNumbered(18); }
void NextButtonAnimals::GoToNextLevel19() { loadNumbered(19); }
void NextButtonAnimals::GoToNextLevel20() { loadNumbered(20); }
void NextButtonAnimals::GoToNextLevel21() { loadNumbered(21); }
void NextButtonAnimals::GoToNextLevel22() { loadNumbered(22); }
void NextButtonAnimals::GoToNextLevel23() { loadNumbered(23); }
void NextButtonAnimals::GoToNextLevel24() { loadNumbered(24); }
void NextButtonAnimals::GoToNextLevel25() { loadNumbered(25); }
void NextButtonAnimals::GoToNextLevel26() { loadNumbered(26); }
void NextButtonAnimals::GoToNextLevel27() { loadNumbered(27); }
void NextButtonAnimals::GoToNextLevel28() { loadNumbered(28); }
void NextButtonAnimals::GoToNextLevel29() { loadNumbered(29); }
// The highest target. A further level needs a declaration in the class, a registration above and a
// definition here.
void NextButtonAnimals::GoToNextLevel30() { loadNumbered(30); }

}  // namespace tess
