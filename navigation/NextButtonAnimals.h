#pragma once

#include "platform/Component.h"

#include <string>

namespace tess {

/// Next-level buttons that open one fixed scene each: levels 2 to 4 in the animal theme, levels 5 to 30
/// as the scenes "Scenes/Levels/Level05" … "Scenes/Levels/Level30".
/// No shipped scene uses it (their win panels use `next`): it serves scenes kept under the older scene names.
class NextButtonAnimals : public Component {
 public:
  void GoToNextLevel2();
  void GoToNextLevel3();
  void GoToNextLevel04();
  void GoToNextLevel05();
  void GoToNextLevel06();
  void GoToNextLevel07();
  void GoToNextLevel08();
  void GoToNextLevel09();
  void GoToNextLevel10();
  void GoToNextLevel11();
  void GoToNextLevel12();
  void GoToNextLevel13();
  void GoToNextLevel14();
  void GoToNextLevel15();
  void GoToNextLevel16();
  void GoToNextLevel17();
  void GoToNextLevel18();
  void GoToNextLevel19();
  void GoToNextLevel20();
  void GoToNextLevel21();
  void GoToNextLevel22();
  void GoToNextLevel23();
  void GoToNextLevel24();
  void GoToNextLevel25();
  void GoToNextLevel26();
  void GoToNextLevel27();
  void GoToNextLevel28();
  void GoToNextLevel29();
  void GoToNextLevel30();

 private:
  void load(const std::string& path);
  void loadNumbered(int level);  ///< "Scenes/Levels/Level" + two digits
};

}  // namespace tess
