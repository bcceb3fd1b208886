#pragma once

// Registers every tile type with its factory, in the catalogue's order.
// Called once at start, before the first lookup; types without a tile of
// their own yet register with a factory that makes none.
namespace vormelind {

void register_tile_types();

}  // namespace vormelind
