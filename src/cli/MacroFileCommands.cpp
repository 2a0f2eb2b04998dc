// qkalctl macro show/new/rename and qkalctl library list/mkdir/rename/rm: macro files and the
// user's macro library, without a mouse.
#include "cli/MacroFileCommands.h"
#include "cli/TerminalText.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/Hex.h"
#include "base/Utf.h"
#include "cli/CommandWords.h"
#include "cli/ConfigSession.h"
#include "macro/LibraryFolders.h"
#include "macro/MacroFile.h"
#include "macro/MacroItem.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroText.h"
#include "settings/Strings.h"

namespace qkal::cli {

namespace {

namespace fs = std::filesystem;

std::string oneLine(std::u16string_view text) { return terminalText(text); }

int32_t modeFromWord(const std::string& word) {
  if (const auto mode = runModeFromWord(word)) return static_cast<int32_t>(*mode);
  throw UsageError("--mode must be once, loop or fire, not '" + word + "'");
}

const char* kindWord(macro::MacroNodeKind kind) {
  switch (kind) {
    case macro::MacroNodeKind::Folder:
      return "folder";
    case macro::MacroNodeKind::MacroFile:
      return "macro";
    case macro::MacroNodeKind::Group:
      return "group";
    case macro::MacroNodeKind::Function:
      return "function";
    case macro::MacroNodeKind::DeviceMacro:
      return "device-macro";
  }
  return "unknown";
}

std::string fileError(const fs::path& path, macro::MacroFileStatus status) {
  return path.string() + ": " + std::string(macro::describe(status));
}

// ---- macro show / new / rename -------------------------------------------------------------

struct ShowArgs {
  std::string file;
  bool byteMode = false;
};

void runShow(const CliContext& ctx, const ShowArgs& args) {
  macro::MacroFileData data;
  const auto mf = args.byteMode ? macro::ModeField::Byte : macro::ModeField::Dword;
  const macro::MacroFileStatus status = macro::LoadMacroFile(args.file, data, mf);
  if (status != macro::MacroFileStatus::Ok) throw CommandError(fileError(args.file, status));
  const auto strings = cliStrings(ctx);
  std::cout << "name\t" << oneLine(data.header.name) << "\n";
  std::cout << "mode\t" << data.header.mode << " (" << runModeWord(data.header.runMode()) << ", "
            << toUtf8(macro::RunModeName(data.header.runMode(), strings)) << ")\n";
  std::cout << "version\t" << (data.header.version == macro::MacroFileVersion::V61 ? "6.1" : "6.2") << "\n";
  std::cout << "bytes\t" << data.header.byteCount << "\n";
  for (const auto& item : data.items)
    std::cout << toHex(item.bytes()) << "\t" << oneLine(macro::MacroItemText(item, strings)) << "\n";
}

struct NewArgs {
  std::string file;
  std::string name;
  std::string mode = "once";
  std::vector<std::string> hex;
  bool byteMode = false;
};

void runNew(const NewArgs& args) {
  if (!macro::HasMacroFileExtension(args.file)) throw UsageError("FILE must end in .mf");
  std::string joined;
  for (const auto& word : args.hex) joined += word + " ";
  const auto bytes = parseHex(joined);
  if (!bytes) throw UsageError("HEXBYTES must be pairs of hexadecimal digits, e.g. 83 04 88 0a 84 04");
  const macro::MacroStream stream = macro::CutMacroStream(*bytes);
  if (stream.end != macro::MacroStreamEnd::EndOfData) {
    const size_t at = stream.consumed;
    const std::string what = stream.end == macro::MacroStreamEnd::EndByte ? "is an end byte (00)"
                             : stream.end == macro::MacroStreamEnd::NoInstruction
                                 ? "is no instruction"
                                 : "is cut off by the end of the bytes";
    throw UsageError("byte " + std::to_string(at) + " (" + toHex(std::span(*bytes).subspan(at, 1)) + ") " + what);
  }
  const auto mf = args.byteMode ? macro::ModeField::Byte : macro::ModeField::Dword;
  const macro::MacroFileStatus status =
      macro::SaveMacroFile(args.file, toUtf16(args.name), modeFromWord(args.mode), stream.items, mf);
  if (status != macro::MacroFileStatus::Ok) throw CommandError(fileError(args.file, status));
  std::cout << args.file << ": " << stream.items.size() << " instructions, " << bytes->size() << " bytes\n";
}

struct RenameArgs {
  std::string file;
  std::string name;
};

void runRename(const RenameArgs& args) {
  const macro::MacroFileStatus status = macro::RenameMacroFile(args.file, toUtf16(args.name));
  if (status != macro::MacroFileStatus::Ok) throw CommandError(fileError(args.file, status));
}

// ---- library ----------------------------------------------------------------------------

struct LibraryArgs {
  std::string dataDir;
  std::string appDir;
  bool json = false;
  bool device = false;
  std::string name;
  std::string path;
  std::string in;
};

macro::LibraryPaths pathsFor(const LibraryArgs& args) {
  macro::LibraryPaths paths;
  paths.userDataFolder = userDataFolderFor(args.dataDir);
  paths.appFolder = args.appDir.empty() ? programFolder() : fs::path(args.appDir);
  return paths;
}

// An absolute path as given; a relative one inside the Favorite folder.
fs::path entryPath(const macro::LibraryPaths& paths, const std::string& text) {
  const fs::path p(text);
  return p.is_absolute() ? p : paths.favoriteRoot() / p;
}

nlohmann::json nodeJson(const macro::MacroListItem& n) {
  nlohmann::json j{
      {"id", n.id}, {"parent", n.parentId}, {"kind", kindWord(n.kind)}, {"name", toUtf8(n.name)}, {"size", n.size}};
  if (!n.path.empty()) j["path"] = n.path.string();
  if (n.kind == macro::MacroNodeKind::MacroFile || n.kind == macro::MacroNodeKind::DeviceMacro) {
    j["mode"] = n.mode;
  }
  if (n.kind == macro::MacroNodeKind::MacroFile) j["savedTime"] = n.savedTime;
  if (n.kind == macro::MacroNodeKind::DeviceMacro) {
    j["slot"] = n.slot;
    j["dataAddress"] = n.op1 | (n.op2 << 8);
    j["profiles"] = n.profileMask;
  }
  if (n.kind == macro::MacroNodeKind::Function) {
    j["function"] = {n.functionType, n.op1, n.op2, n.op3};
  }
  return j;
}

void printNodes(const char* title, const std::vector<macro::MacroListItem>& list) {
  std::cout << title << " (" << list.size() << ")\n";
  for (const auto& n : list) {
    std::cout << n.id << "\t" << n.parentId << "\t" << kindWord(n.kind) << "\t" << n.size << "\t";
    if (n.kind == macro::MacroNodeKind::MacroFile || n.kind == macro::MacroNodeKind::DeviceMacro)
      std::cout << runModeWord(n.mode);
    else
      std::cout << "-";
    std::cout << "\t" << oneLine(n.name);
    if (!n.path.empty()) std::cout << "\t" << terminalText(toUtf16(n.path.string()));
    std::cout << "\n";
  }
}

void runList(CliContext& ctx, const LibraryArgs& args) {
  const auto strings = cliStrings(ctx);
  macro::MacroLibrary library(pathsFor(args), strings);
  library.setExpandAll(true);
  if (args.device) {
    ConfigSession session(ctx);  // the first listed mouse, loaded; "No device !!" without one
    library.setDeviceMacros(macro::DeviceMacrosFrom(session.settings()));
  }
  library.RebuildLibrary();
  if (args.json) {
    nlohmann::json out{{"favorite", library.paths().favoriteRoot().string()},
                       {"pc", nlohmann::json::array()},
                       {"memory", nlohmann::json::array()}};
    for (const auto& n : library.pcList()) out["pc"].push_back(nodeJson(n));
    for (const auto& n : library.memoryList()) out["memory"].push_back(nodeJson(n));
    std::cout << out.dump(2) << "\n";
    return;
  }
  std::cout << "Favorite\t" << library.paths().favoriteRoot().string() << "\n";
  std::cout << "columns\tid\tparent\tkind\tsize\tmode\tname\tpath\n";
  printNodes("PC list", library.pcList());
  printNodes("memory list", library.memoryList());
}

void check(macro::LibraryStatus status, const std::string& what) {
  if (status == macro::LibraryStatus::Ok) return;
  throw CommandError(what + ": " + std::string(macro::describe(status)));
}

void runMkdir(const LibraryArgs& args) {
  const macro::LibraryPaths paths = pathsFor(args);
  fs::path created;
  const fs::path parent = args.in.empty() ? fs::path() : entryPath(paths, args.in);
  check(macro::CreateMacroFolder(paths, toUtf16(args.name), &created, parent), "'" + args.name + "'");
  std::cout << created.string() << "\n";
}

void runLibraryRename(const LibraryArgs& args) {
  const macro::LibraryPaths paths = pathsFor(args);
  const fs::path target = entryPath(paths, args.path);
  check(macro::RenameMacroEntry(paths, target, toUtf16(args.name)), target.string());
}

void runRemove(const LibraryArgs& args) {
  const macro::LibraryPaths paths = pathsFor(args);
  const fs::path target = entryPath(paths, args.path);
  check(macro::DeleteMacroPath(paths, target), target.string());
}

void addLibraryOptions(CLI::App* cmd, LibraryArgs& args) {
  cmd->add_option("--data-dir", args.dataDir,
                  "User data folder holding Favorite/ (default $QKAL_DATA_DIR, else Documents/KORVEN Q-KAL10 20/)");
  cmd->add_option("--app-dir", args.appDir, "Folder of bulitin.ini and library/*.ini (default: beside qkalctl)");
}

}  // namespace

void registerMacroFileCommands(CLI::App& app, CliContext& ctx) {
  CLI::App* macroCmd = commandGroup(app, "macro", "Macro tools");

  auto show = std::make_shared<ShowArgs>();
  CLI::App* showCmd = macroCmd->add_subcommand("show", "Print a macro file: name, mode, then each instruction");
  showCmd->add_option("file", show->file, "FILE.mf")->required();
  showCmd->add_flag("--byte-mode", show->byteMode, "Read the button settings dialog's form (one-byte mode)");
  showCmd->callback([&ctx, show] { runShow(ctx, *show); });

  auto created = std::make_shared<NewArgs>();
  CLI::App* newCmd = macroCmd->add_subcommand("new", "Write a macro file (version 6.2) from instruction bytes");
  newCmd->add_option("file", created->file, "FILE.mf")->required();
  newCmd->add_option("--name", created->name, "The macro's name")->required();
  newCmd->add_option("--mode", created->mode, "Run mode: once, loop or fire")->default_val("once");
  newCmd->add_flag("--byte-mode", created->byteMode, "Write the button settings dialog's form (one-byte mode)");
  newCmd->add_option("hexbytes", created->hex, "HEXBYTES: the instructions as hexadecimal pairs, no end byte");
  newCmd->callback([created] { runNew(*created); });

  auto renamed = std::make_shared<RenameArgs>();
  CLI::App* renameCmd = macroCmd->add_subcommand("rename", "Change the name inside a macro file (the file name stays)");
  renameCmd->add_option("file", renamed->file, "FILE.mf")->required();
  renameCmd->add_option("name", renamed->name, "NAME: the new name")->required();
  renameCmd->callback([renamed] { runRename(*renamed); });

  CLI::App* lib = commandGroup(app, "library", "The macro library: the Favorite tree and the catalogues");
  auto args = std::make_shared<LibraryArgs>();

  CLI::App* list =
      lib->add_subcommand("list", "Print the PC list and the memory list (ids, parents, kinds, names, sizes, modes)");
  addLibraryOptions(list, *args);
  list->add_flag("--json", args->json, "Print JSON");
  list->add_flag("--device", args->device, "Load the first listed mouse and list its stored macros too");
  list->callback([&ctx, args] { runList(ctx, *args); });

  CLI::App* mkdir = lib->add_subcommand("mkdir", "Create a folder in the Favorite tree");
  addLibraryOptions(mkdir, *args);
  mkdir->add_option("name", args->name, "NAME: the folder name (\\ / \" : < > | ? * become _)")->required();
  mkdir->add_option("--in", args->in, "Parent folder inside the Favorite tree (default: the root)");
  mkdir->callback([args] { runMkdir(*args); });

  CLI::App* rename = lib->add_subcommand("rename", "Rename a folder, or the name inside a macro file, of the tree");
  addLibraryOptions(rename, *args);
  rename->add_option("path", args->path, "PATH: absolute, or relative to the Favorite folder")->required();
  rename->add_option("name", args->name, "NAME: the new name")->required();
  rename->callback([args] { runLibraryRename(*args); });

  CLI::App* rm = lib->add_subcommand("rm", "Delete a macro file or an empty folder of the tree");
  addLibraryOptions(rm, *args);
  rm->add_option("path", args->path, "PATH: absolute, or relative to the Favorite folder")->required();
  rm->callback([args] { runRemove(*args); });
}

}  // namespace qkal::cli
