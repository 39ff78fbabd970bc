#include "engine/state/target_state.h"

#include <vector>

namespace norq {

void TargetState::MakeTempValuesTable() {
  std::vector<const CollectedShape*> shapes;
  GenerationTable& table = collected.AsTable(shapes);
  // Each row keeps the shape it was collected with, so that its record is
  // still placed by a plan while the row stands.
  caches.tempRowShapes.assign(table.size(), TargetCaches::CollectedRowShape());
  for (size_t row = 0; row < shapes.size(); ++row) {
    caches.tempRowShapes[row] = {shapes[row], table.RowGeneration(row)};
  }
  caches.emptyLastRow = {};
}

void TargetState::ClearTempValues() {
  if (!collected.InSlots()) collected.HeldTable() = Table(1, TableRow(CollectedValues::kColumns));
  collected.Reset();
}

}  // namespace norq
