#pragma once
// The desk page's files as this build of tgedit carries them, made from workstation/web at build
// time: what tgedit serves unless it is given a web root to develop the page in.

#include "workstation/server/DeskStaticFiles.h"

#include <span>

namespace workstation::cli {

std::span<const server::DeskPageFile> BuiltInPageFiles();

}  // namespace workstation::cli
