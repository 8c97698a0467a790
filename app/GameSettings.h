#pragma once

#include <string>

namespace tess {
class Scene;
}

namespace tess::app {

/// What the command line asks of the "Make your own" scene: a picture to start straight into, the grid,
/// shadows, turned pieces and the cutting style.
struct GameSettings {
  std::string picture;  ///< a path or an address to start straight into; empty: the chooser shows
  int cols = 0;         ///< 0: the grid the chooser remembers (or its own), as it is left when not asked for
  int rows = 0;
  bool shadows = true;
  bool rotation = false;  ///< pieces start turned and two fingers turn them back; false: as the chooser remembers
  int cutStyle = -1;      ///< a `CutStyle` by its number; −1: the style the chooser remembers
  std::string link;       ///< a share link to open (its puzzle is cut at once), or the reason it is none shown
  std::string room;       ///< a room to join (its code as typed): the Join screen opens with it
  bool given = false;     ///< some setting came from the command line: open the chooser instead of the splash

  /// Applies the settings to a freshly loaded chooser scene, before its first frame: the generator, the
  /// sliders and their labels, and the picture, which is then cut as the scene starts. False when the
  /// scene holds no chooser.
  bool applyTo(Scene& scene) const;
};

}  // namespace tess::app
