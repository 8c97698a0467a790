/*
 * Holds the rules of a shared puzzle table: who is in the room, who holds which group, where the
 * pieces lie and when the room is won. A player's act on a piece first checks the right to it,
 * then edits the state, notes the names of the touched fields in dirty and lists the events to
 * send; otherwise it sets refused or close. The names in dirty are what a store turns to text with
 * field() or copies with takeChanges(). fields() and fromFields() write and read the whole room in
 * that same text form.
 */
#include "server/Room.h"

#include "together/Protocol.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace tess::server {
namespace {

// Five parts in the order fromFields() reads them: x, y, turn, group, home. A loose piece of group
// 7 ends in :7:0.
std::string pieceText(const TablePiece& p) {
  return Protocol::formatDecimal(p.x) + ':' + Protocol::formatDecimal(p.y) + ':' + Protocol::formatDecimal(p.turn) +
         ':' + std::to_string(p.group) + (p.home ? ":1" : ":0");
}

// Empty parts are kept, so places stay fixed: a::b gives three parts, and an empty text gives one
// empty part.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// The whole text must be the number: 12x is refused, though out may already have become 12, so
// callers must not use out after false.
template <class Int>
bool readInt(const std::string& s, Int& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool readDecimal(const std::string& s, double& out) {
  const auto d = Protocol::parseDecimal(s);
  if (d) out = *d;
  return d.has_value();
}

/// `to[id]` becomes what `from` has under `id`, or goes when `from` has nothing there.
template <class Map>
void copyEntry(Map& to, const Map& from, std::int32_t id) {
  if (const auto it = from.find(id); it != from.end())
    to[id] = it->second;
  else
    to.erase(id);
}

}  // namespace

// Each piece starts as a group of its own, named by its index. Marking n makes takeChanges() copy
// all the pieces, and s and z bring the rest of a new room.
Room Room::make(std::string code, std::string puzzle, std::int32_t pieceCount) {
  Room room;
  room.code = std::move(code);
  room.puzzle = std::move(puzzle);
  room.pieces.resize(static_cast<std::size_t>(pieceCount));
  for (std::int32_t i = 0; i < pieceCount; ++i) room.pieces[i].group = i;
  room.dirty.insert({"s", "z", "n"});
  return room;
}

// A piece nobody has moved is alone, whatever its group field says. The piece must be an index
// into pieces.
std::int32_t Room::groupOf(std::int32_t piece) const { return pieces[piece].moved ? pieces[piece].group : piece; }

// Walks all the holds, since they are keyed by group; pick() keeps a player to one by letting the
// other go.
std::optional<std::int32_t> Room::heldBy(std::int32_t player) const {
  for (const auto& [group, holder] : holds)
    if (holder == player) return group;
  return std::nullopt;
}

std::int32_t Room::onlineCount() const {
  std::int32_t n = 0;
  for (const auto& [number, p] : players) n += p.online ? 1 : 0;
  return n;
}

bool Room::holding(std::int32_t player, std::int32_t group) const {
  const auto holder = holds.find(group);
  return holder != holds.end() && holder->second == player;
}

// A piece can be taken while the game is not won, the piece is not home, and its group is free or
// already held by this same player.
bool Room::takable(std::int32_t player, std::int32_t piece) const {
  const auto holder = holds.find(groupOf(piece));
  return !won && !pieces[piece].home && (holder == holds.end() || holder->second == player);
}

void Room::setHold(std::int32_t group, std::optional<std::int32_t> player) {
  if (player)
    holds[group] = *player;
  else
    holds.erase(group);
  // Marked when the hold is erased too: field() then gives an empty text, which removes the field
  // from the store.
  dirty.insert("h:" + std::to_string(group));
}

// Finds the player by token hash, so someone who comes back keeps the number and the count of
// placed pieces. A player still marked online gets no new Joined event, only the release of what
// was held. The limit on online players also holds for one who returns, and out.close then gives
// the reason.
RoomOutcome Room::join(const std::string& tokenHash, const std::string& name) {
  RoomOutcome out;
  auto it =
      std::find_if(players.begin(), players.end(), [&](const auto& p) { return p.second.tokenHash == tokenHash; });
  if (it != players.end() && it->second.online) {
    // The same player on a new connection (the old one is replaced, or its server is gone): the game
    // that comes back holds nothing.
    out.player = it->first;
    out.events = release(it->first).events;
    return out;
  }
  if (onlineCount() >= kMaxOnline) {
    out.close = "room is full";
    out.closeCode = 4409;
    return out;
  }
  if (it == players.end() && players.size() >= kMaxPlayerRecords) {
    // Forget a player who is gone and placed nothing, to keep room for newcomers.
    auto gone = std::find_if(players.begin(), players.end(),
                             [&](const auto& p) { return !p.second.online && p.second.placed == 0; });
    if (gone == players.end()) {
      out.close = "room is full";
      out.closeCode = 4409;
      return out;
    }
    dirty.insert("u:" + std::to_string(gone->first));
    players.erase(gone);
  }
  // New numbers follow the highest one: with players 1, 2 and 5 the next is 6.
  const std::int32_t number = it != players.end() ? it->first : (players.empty() ? 1 : players.rbegin()->first + 1);
  RoomPlayer& p = players[number];
  // A map's end iterator stays valid through the insertion and the erasure above, so it still
  // tells a newcomer here and below.
  if (it == players.end()) p.tokenHash = tokenHash;
  std::set<std::int32_t> taken;
  for (const auto& [n, other] : players)
    if (other.online) taken.insert(other.colour);
  // A returning player keeps the old colour unless someone online has it now. Otherwise the lowest
  // free one is given: with 0 and 2 taken, that is 1.
  if (it == players.end() || taken.count(p.colour)) {
    p.colour = 0;
    while (taken.count(p.colour)) ++p.colour;
  }
  p.name = name;
  p.online = true;
  dirty.insert("u:" + std::to_string(number));
  out.player = number;
  // A game that comes back holds nothing: whatever this player held is let go first.
  RoomOutcome released = release(number);
  out.events = std::move(released.events);
  out.events.push_back(Joined{next(), number, p.colour, p.name});
  return out;
}

// Does nothing for a player unknown or already offline. The hold is not touched here; release() or
// a later join() lets it go.
RoomOutcome Room::leave(std::int32_t player) {
  RoomOutcome out;
  auto it = players.find(player);
  if (it == players.end() || !it->second.online) return out;
  it->second.online = false;
  dirty.insert("u:" + std::to_string(player));
  if (via.erase(player)) dirty.insert("p:" + std::to_string(player));
  out.events.push_back(Left{next(), player});
  return out;
}

// Notes which process has the player's connection; leave() removes the note.
void Room::connectVia(std::int32_t player, const std::string& process) {
  via[player] = process;
  dirty.insert("p:" + std::to_string(player));
}

RoomOutcome Room::release(std::int32_t player) {
  RoomOutcome out;
  if (const auto group = heldBy(player)) {
    setHold(*group, std::nullopt);
    out.events.push_back(Released{next(), *group, player});
  }
  return out;
}

// Takes hold of the piece's whole group. Picking a group the player already holds changes no hold
// but still gives a Held event.
RoomOutcome Room::pick(std::int32_t player, const Pick& m) {
  RoomOutcome out;
  const std::int32_t group = groupOf(m.piece);
  if (!takable(player, m.piece)) {
    out.refused = m.piece;
    return out;
  }
  const auto holder = holds.find(group);
  if (holder == holds.end()) {
    if (const auto other = heldBy(player)) {  // one hold a player: picking another lets the first go
      setHold(*other, std::nullopt);
      out.events.push_back(Released{next(), *other, player});
    }
    setHold(group, player);
  }
  TablePiece& p = pieces[m.piece];
  // Only a piece never moved before takes its place from the message; one already on the table
  // stays where the room has it.
  if (!p.moved) {
    p = {true, m.x, m.y, m.turn, m.piece, false};
    dirty.insert("k:" + std::to_string(m.piece));
  }
  out.events.push_back(Held{next(), m.piece, player});
  return out;
}

RoomOutcome Room::move(std::int32_t player, const Move& m) {
  RoomOutcome out;
  const std::int32_t group = groupOf(m.piece);
  if (!holding(player, group)) {
    out.refused = m.piece;
    return out;
  }
  // The group moves as one: every piece of it by the held piece's step.
  const double dx = m.x - pieces[m.piece].x, dy = m.y - pieces[m.piece].y;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].moved && pieces[i].group == group) {
      pieces[i].x += dx;
      pieces[i].y += dy;
      dirty.insert("k:" + std::to_string(i));
    }
  // Adding the step may round, so the held piece gets the exact numbers that the event carries.
  pieces[m.piece].x = m.x;
  pieces[m.piece].y = m.y;
  out.events.push_back(Moved{next(), m.piece, player, m.x, m.y});
  return out;
}

// Sets the same turn on every piece of the held group; their x and y are left as they are.
RoomOutcome Room::turn(std::int32_t player, const Turn& m) {
  RoomOutcome out;
  const std::int32_t group = groupOf(m.piece);
  if (!holding(player, group)) {
    out.refused = m.piece;
    return out;
  }
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].moved && pieces[i].group == group) {
      pieces[i].turn = m.turn;
      dirty.insert("k:" + std::to_string(i));
    }
  out.events.push_back(Turned{next(), m.piece, player, m.turn});
  return out;
}

// Reduces a drop's or hint's result to the pieces this player may change. An index too high, a
// piece listed twice or a partly listed own group sets out.close and gives nothing. Other groups
// are left out quietly when another player holds them, when the piece is home or when they are not
// listed whole.
std::optional<std::vector<PiecePlace>> Room::accepted(std::int32_t player, std::int32_t piece,
                                                      const std::vector<PiecePlace>& result, RoomOutcome& out) const {
  const std::int32_t count = static_cast<std::int32_t>(pieces.size());
  std::unordered_map<std::int32_t, std::int32_t> listed;  // group → pieces of it in the result
  std::vector<char> seen(pieces.size(), 0);
  for (const PiecePlace& p : result) {
    if (p.piece >= count) {
      out.close = "piece out of range";
      return std::nullopt;
    }
    if (seen[p.piece]) {
      out.close = "bad list: result";
      return std::nullopt;
    }
    seen[p.piece] = 1;
    ++listed[groupOf(p.piece)];
  }
  // Counts the full size of each listed group. If group 4 has three pieces and the result lists
  // two of them, 2 differs from 3 and the group does not pass as whole.
  std::unordered_map<std::int32_t, std::int32_t> size;
  for (std::int32_t i = 0; i < count; ++i)
    if (listed.count(groupOf(i))) ++size[groupOf(i)];
  const std::int32_t own = groupOf(piece);
  if (listed[own] != size[own]) {
    out.close = "a drop leaves its own group behind";
    return std::nullopt;
  }
  std::vector<PiecePlace> kept;
  for (const PiecePlace& p : result) {
    const std::int32_t group = groupOf(p.piece);
    const auto holder = holds.find(group);
    const bool othersHold = holder != holds.end() && holder->second != player;
    if (group == own || (!othersHold && !pieces[p.piece].home && listed.at(group) == size.at(group))) kept.push_back(p);
  }
  return kept;
}

// Writes the places that accepted() let through and joins all the pieces not home into one group.
// It may add Won, so callers list their own event before calling it.
void Room::apply(std::int32_t player, const std::vector<PiecePlace>& result, RoomOutcome& out) {
  // The group takes its lowest piece as its name: loose pieces 7, 4 and 9 become group 4. The
  // starting value is past every index and stays unused when all the pieces are home.
  std::int32_t group = static_cast<std::int32_t>(pieces.size());
  for (const PiecePlace& p : result)
    if (!p.home) group = std::min(group, p.piece);
  std::int32_t placed = 0;
  for (const PiecePlace& p : result) {
    TablePiece& t = pieces[p.piece];
    // Compared before t is overwritten, so a piece already home is not counted twice.
    placed += p.home && !t.home ? 1 : 0;
    t = {true, p.x, p.y, p.turn, p.home ? p.piece : group, p.home};
    dirty.insert("k:" + std::to_string(p.piece));
  }
  // The count must be raised before the check for a win, because Won carries the counts.
  if (placed > 0) {
    players[player].placed += placed;
    dirty.insert("u:" + std::to_string(player));
  }
  if (!won && std::all_of(pieces.begin(), pieces.end(), [](const TablePiece& p) { return p.home; })) {
    won = true;
    dirty.insert("w");
    // A copy is walked, since setHold() erases from holds.
    for (const auto& held : std::map<std::int32_t, std::int32_t>(holds)) setHold(held.first, std::nullopt);
    out.events.push_back(Won{next(), table().counts});
  }
}

// Needs the hold on the group. The hold ends without a Released event, so Dropped has to tell it;
// a result that is not accepted leaves both hold and pieces as they were.
RoomOutcome Room::drop(std::int32_t player, const Drop& m) {
  RoomOutcome out;
  const std::int32_t group = groupOf(m.piece);
  if (!holding(player, group)) {
    out.refused = m.piece;
    return out;
  }
  auto kept = accepted(player, m.piece, m.result, out);
  if (!kept) return out;
  setHold(group, std::nullopt);
  out.events.push_back(Dropped{next(), m.piece, player, m.x, m.y, m.turn, *kept});
  apply(player, *kept, out);
  return out;
}

// Unlike a drop it needs no hold, only a piece the player could take. A hold the player has on
// that group ends with it.
RoomOutcome Room::hint(std::int32_t player, const Hint& m) {
  RoomOutcome out;
  const std::int32_t group = groupOf(m.piece);
  if (!takable(player, m.piece)) {
    out.refused = m.piece;
    return out;
  }
  const auto holder = holds.find(group);
  auto kept = accepted(player, m.piece, m.result, out);
  if (!kept) return out;
  if (holder != holds.end()) setHold(group, std::nullopt);
  out.events.push_back(Hinted{next(), m.piece, player, *kept});
  apply(player, *kept, out);
  return out;
}

// Players who placed nothing are listed without a count.
Table Room::table() const {
  Table t;
  t.seq = seq;
  t.puzzle = puzzle;
  for (const auto& [number, p] : players) {
    t.players.push_back({number, p.colour, p.name, p.online});
    if (p.placed > 0) t.counts.push_back({number, p.placed});
  }
  t.pieces = pieces;
  for (const auto& [group, holder] : holds) t.holds.push_back({group, holder});
  return t;
}

// Gives one field's text by its name; an empty text means that the field is not to be stored. The
// letter picks the map and the number after the colon the entry: h:4 is the holder of group 4.
// Unknown names and unmoved pieces also give an empty text.
std::string Room::field(const std::string& name) const {
  if (name == "s") return std::to_string(seq);
  if (name == "z") return puzzle;
  if (name == "n") return std::to_string(pieces.size());
  if (name == "w") return won ? "1" : "";
  std::int32_t id = 0;
  if (name.size() < 3 || !readInt(name.substr(2), id)) return "";
  if (name[0] == 'k' && id >= 0 && static_cast<std::size_t>(id) < pieces.size())
    return pieces[id].moved ? pieceText(pieces[id]) : "";
  if (name[0] == 'h') {
    const auto it = holds.find(id);
    return it == holds.end() ? "" : std::to_string(it->second);
  }
  if (name[0] == 'p') {
    const auto it = via.find(id);
    return it == via.end() ? "" : it->second;
  }
  if (name[0] == 'u') {
    const auto it = players.find(id);
    if (it == players.end()) return "";
    const RoomPlayer& p = it->second;
    // The name comes last and percent-encoded, as fromFields() takes a player only when the text
    // splits into exactly five parts.
    return std::to_string(p.colour) + (p.online ? ":1:" : ":0:") + std::to_string(p.placed) + ':' + p.tokenHash + ':' +
           Protocol::percentEncode(p.name);
  }
  return "";
}

// Copies just the entries named in from.dirty, so this room must be at the state that the changes
// were made from. An entry missing in from is erased here, which is how an ended hold or a
// forgotten player gets across.
void Room::takeChanges(const Room& from) {
  for (const std::string& name : from.dirty) {
    std::int32_t id = 0;
    const bool numbered = name.size() >= 3 && name[1] == ':' && readInt(name.substr(2), id);
    if (name == "s") {
      seq = from.seq;
    } else if (name == "z") {
      puzzle = from.puzzle;
    } else if (name == "n") {
      pieces = from.pieces;
    } else if (name == "w") {
      won = from.won;
    } else if (numbered && name[0] == 'k' && id >= 0 && static_cast<std::size_t>(id) < pieces.size()) {
      pieces[id] = from.pieces[id];
    } else if (numbered && name[0] == 'h') {
      copyEntry(holds, from.holds, id);
    } else if (numbered && name[0] == 'u') {
      copyEntry(players, from.players, id);
    } else if (numbered && name[0] == 'p') {
      copyEntry(via, from.via, id);
    }
  }
}

// Empty texts are left out, so an unmoved piece takes no field and fromFields() puts it back as a
// group of its own.
std::map<std::string, std::string> Room::fields() const {
  std::map<std::string, std::string> out;
  std::vector<std::string> names = {"s", "z", "n", "w"};
  for (std::size_t i = 0; i < pieces.size(); ++i) names.push_back("k:" + std::to_string(i));
  for (const auto& [group, holder] : holds) names.push_back("h:" + std::to_string(group));
  for (const auto& [number, p] : players) names.push_back("u:" + std::to_string(number));
  for (const auto& [number, process] : via) names.push_back("p:" + std::to_string(number));
  for (const std::string& name : names)
    if (std::string v = field(name); !v.empty()) out[name] = std::move(v);
  return out;
}

std::optional<Room> Room::fromFields(const std::string& code, const std::map<std::string, std::string>& fields) {
  Room room;
  room.code = code;
  std::int32_t count = 0;
  const auto s = fields.find("s"), z = fields.find("z"), n = fields.find("n");
  // Without a seq, a puzzle and a piece count within range there is no room at all; the range is
  // checked before the count sizes the list.
  if (s == fields.end() || z == fields.end() || n == fields.end() || !readInt(s->second, room.seq) ||
      !readInt(n->second, count) || count < 1 || count > Protocol::kMaxPieces)
    return std::nullopt;
  room.puzzle = z->second;
  // Only a won room has this field, so finding it is enough.
  room.won = fields.count("w") > 0;
  room.pieces.resize(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) room.pieces[i].group = i;
  for (const auto& [name, value] : fields) {
    std::int32_t id = 0;
    // The short names were read above; a malformed entry is passed over and the rest of the room
    // still loads.
    if (name.size() < 3 || name[1] != ':' || !readInt(name.substr(2), id) || id < 0) continue;
    const auto parts = split(value, ':');
    if (name[0] == 'k' && id < count && parts.size() == 5) {
      TablePiece& p = room.pieces[id];
      p.moved = readDecimal(parts[0], p.x) && readDecimal(parts[1], p.y) && readDecimal(parts[2], p.turn) &&
                readInt(parts[3], p.group) && p.group >= 0 && p.group < count;
      p.home = parts[4] == "1";
      // A place that cannot be read leaves the piece unmoved, and its group must go back to its
      // own index, as reading may have changed it.
      if (!p.moved) p.group = id;
    } else if (name[0] == 'h' && id < count) {
      std::int32_t holder = 0;
      if (readInt(value, holder)) room.holds[id] = holder;
    } else if (name[0] == 'p' && !value.empty()) {
      room.via[id] = value;
    } else if (name[0] == 'u' && parts.size() == 5) {
      RoomPlayer p;
      const auto nameText = Protocol::percentDecode(parts[4]);
      if (!readInt(parts[0], p.colour) || !readInt(parts[2], p.placed) || !nameText) continue;
      p.online = parts[1] == "1";
      p.tokenHash = parts[3];
      p.name = *nameText;
      room.players[id] = std::move(p);
    }
  }
  return room;
}

}  // namespace tess::server
