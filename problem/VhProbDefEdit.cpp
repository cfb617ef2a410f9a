// Editing problem definitions: adding, replacing, removing, renaming and
// renumbering elements in place.
#include <set>
#include <vector>

#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Moves the non-null entries down in order and cuts the array to them.
template <class T>
void compact(VtDArray<T*>& array) {
  // kept never runs ahead of i, so no entry is overwritten before it is read: A, null, B, null, C
  // becomes A, B, C with a count of 3. Nothing is deleted here; whoever set a slot to null must
  // have deleted its element already.
  int kept = 0;
  for (int i = 0; i < array.count(); ++i)
    if (array[i]) array[kept++] = array[i];
  array.setCount(kept);
}

// Replaces the elements by copies of the given ones (which may be this
// very array).
template <class T>
void replaceElements(VtDArray<T*>& array, const VtArray<T*>& from) {
  // All copies are made before the first delete, because the source may be the array being
  // replaced. Null slots stay null, and the move hands the new pointers over to the array, which
  // then owns them.
  VtDArray<T*> copies;
  copies.setCount(from.count());
  for (int i = 0; i < from.count(); ++i) copies[i] = from[i] ? new T(*from[i]) : nullptr;
  for (T* e : array) delete e;
  array = std::move(copies);
}

template <class T>
void deleteAll(VtDArray<T*>& array) {
  for (T* e : array) delete e;
  array.clear();
}

// Old-to-new number look-up; 0 for a number outside the table.
int mapped(const VtArray<int>& table, int old) {
  // With the table 1, 0, 2, old number 3 gives 2, while 2 (unused) and 7 (past the end) both give
  // 0.
  return old >= 1 && old <= table.count() ? table[old - 1] : 0;
}

}  // namespace

// ---- Adding and replacing ----

VhPDDBodyMap* VhProbDefData::addBody(const VtStr& name, const VtStr& parentName, int id) {
  // The array owns the new body; the returned pointer is for filling in the rest, such as the
  // mappings, which are still as the constructor left them. The name is not compared with those of
  // existing bodies; bodyNamesUnique is the check for that.
  VhPDDBodyMap* body = new VhPDDBodyMap;
  body->name = name;
  body->parentName = parentName;
  body->id = id;
  static const int kDefaultOrder[6] = {1, 2, 3, 6, 5, 4};
  for (int i = 0; i < 6; ++i) body->transformationOrder[i] = kDefaultOrder[i];
  bodyMaps.append(body);
  return body;
}

void VhProbDefData::setBodyMaps(const VtArray<VhPDDBodyMap*>& bodies) { replaceElements(bodyMaps, bodies); }

void VhProbDefData::setSysVars(const VtArray<VhPDDSysVar*>& vars) { replaceElements(sysVars, vars); }

void VhProbDefData::appendSysVars(const VtArray<VhPDDSysVar>& vars) {
  VtArray<VhPDDSysVar> copies(vars);
  // The ids are taken as given, without renumbering.
  for (const VhPDDSysVar& v : copies) sysVars.append(new VhPDDSysVar(v.id, v.description));
}

void VhProbDefData::setSysVarsFromList(const VtList<VhPDDSysVar>& vars) {
  // The list stores variables by value while the array owns pointers, so each one is cloned. The
  // old variables go only once the new array is complete.
  VtDArray<VhPDDSysVar*> copies;
  for (VtDLListReadRange r(vars); r.begin() != r.end(); r.begin().next())
    copies.append(new VhPDDSysVar(*VtList<VhPDDSysVar>::item(r.begin())));
  deleteAll(sysVars);
  sysVars = std::move(copies);
}

void VhProbDefData::setFixMarkers(const VtArray<VhPDDFixMarker*>& markers) {
  replaceElements(fixMarkers, markers);
}

void VhProbDefData::setRealMarkers(const VtArray<VhPDDRealMarker*>& markers) {
  replaceElements(realMarkers, markers);
}

void VhProbDefData::setDoubleMarkers(const VtArray<VhPDDDoubleMarker*>& markers) {
  replaceElements(doubleMarkers, markers);
}

void VhProbDefData::setArtificialMarkers(const VtArray<VhPDDArtificialMarker*>& markers) {
  replaceElements(artificialMarkers, markers);
}

void VhProbDefData::clearFixMarkers() { deleteAll(fixMarkers); }

void VhProbDefData::clearDoubleMarkers() { deleteAll(doubleMarkers); }

void VhProbDefData::appendRealMarker(const VhPDDRealMarker& marker) {
  realMarkers.append(new VhPDDRealMarker(marker));
}

int VhProbDefData::appendRealMarkerWithPosition(VhBodyDefData& bodyDef, const VtStr& bodyName, float x,
                                                float y, float z, float weight) {
  // Appended under a number no point has, so that it shares no entry of
  // the renumbering table with a fix or double marker of the id it takes.
  const int unused = maxMarkerId() + 1;
  // With real markers 1 and 2 and fix marker 3, the new marker first gets 4. Renumbering then
  // turns 4 into 3 and the fix marker's 3 into 4, and 3 is returned.
  appendRealMarker(VhPDDRealMarker(unused, 0, weight, bodyName));
  VhBDMarker marker;
  marker.id = unused;
  marker.x = x;
  marker.y = y;
  marker.z = z;
  bodyDef.addRealMarker(marker);
  // Both definitions must hold the new marker under the same temporary number before this line,
  // because the one table returned here is used to renumber the body definition as well.
  bodyDef.renumberMarkers(renumberMarkers());
  // Renumbering changes ids but not the order of the array, so the new marker is still the last.
  return realMarkers.last()->id;
}

void VhProbDefData::appendArtificialMarker(const VhPDDArtificialMarker& marker) {
  artificialMarkers.append(new VhPDDArtificialMarker(marker));
}

void VhProbDefData::insertRealMarker(const VhPDDRealMarker& marker) {
  // Relies on the canonical numbering, with real markers in ascending order and all other points
  // above them. Inserting id 2 among real markers 1, 2, 3 puts the copy at index 1, turns the old
  // 2 and 3 into 3 and 4, and moves a fix marker from 4 to 5. Positions in a body definition are
  // not touched here.
  int b = marker.id;
  int p = 0;
  while (p < realMarkers.count() && (!realMarkers[p] || realMarkers[p]->id < b)) ++p;
  for (int i = p; i < realMarkers.count(); ++i)
    if (realMarkers[i]) ++realMarkers[i]->id;
  realMarkers.insertAt(p, new VhPDDRealMarker(marker));
  // Fix, double and artificial points come after every real marker in that numbering, so they move
  // up without being compared with the new id.
  for (VhPDDFixMarker* m : fixMarkers)
    if (m) ++m->id;
  for (VhPDDDoubleMarker* m : doubleMarkers) {
    if (!m) continue;
    ++m->id;
    // The paired point moves with the point it names.
    if (m->doubleId >= b) ++m->doubleId;
  }
  for (VhPDDArtificialMarker* m : artificialMarkers) {
    if (!m) continue;
    ++m->id;
    ++m->otherId;
  }
}

void VhProbDefData::offsetArtificialIds(int n) {
  for (VhPDDArtificialMarker* m : artificialMarkers) {
    if (!m) continue;
    // Both points of a marker move by the same amount, which keeps the distance between their
    // numbers.
    m->id += n;
    m->otherId += n;
  }
}

// ---- Removing ----

void VhProbDefData::removeRealMarker(int id) {
  // The other markers keep their numbers, so removing 2 from 1, 2, 3 leaves 1 and 3 until
  // renumberMarkers closes the gap.
  int i = realMarkerIndex(id);
  if (i < 0) return;
  delete realMarkers[i];
  realMarkers.removeAt(i);
}

void VhProbDefData::removeLastRealMarker() {
  if (realMarkers.count() == 0) return;
  delete realMarkers.last();
  realMarkers.setCount(realMarkers.count() - 1);
}

void VhProbDefData::removeMarkersOnBody(const VtStr& name) {
  // Slots are set to null and not cut out, so indices stay valid while several bodies are being
  // removed; compactArrays has to follow. The generic lambda serves the three kinds with a single
  // body name, and artificial markers go when either of their points is on the body.
  auto drop = [&name](auto& array) {
    for (auto& m : array) {
      if (m && m->bodyName == name) {
        delete m;
        m = nullptr;
      }
    }
  };
  drop(realMarkers);
  drop(fixMarkers);
  drop(doubleMarkers);
  for (VhPDDArtificialMarker*& m : artificialMarkers) {
    if (m && (m->bodyName == name || m->otherBodyName == name)) {
      delete m;
      m = nullptr;
    }
  }
}

void VhProbDefData::removeBodyAt(int index) {
  if (index < 0 || index >= bodyMaps.count() || !bodyMaps[index]) return;
  // The body and every body below it, found by parent name. A body is taken
  // once, so a cycle of parents (or a body that is its own parent) ends.
  std::vector<bool> taken(size_t(bodyMaps.count()), false);
  std::vector<int> order{index};
  taken[size_t(index)] = true;
  // order serves as both work list and result, and grows while it is walked; hence the index,
  // since push_back may invalidate iterators. With a thigh below a hip and a shin below the thigh,
  // starting at the hip collects hip, thigh, shin, and a body on another branch stays.
  for (size_t k = 0; k < order.size(); ++k) {
    const VtStr& parent = bodyMaps[order[k]]->name;
    for (int j = 0; j < bodyMaps.count(); ++j) {
      if (!taken[size_t(j)] && bodyMaps[j] && bodyMaps[j]->parentName == parent) {
        taken[size_t(j)] = true;
        order.push_back(j);
      }
    }
  }
  for (int j : order) {
    // The name is passed by reference out of the body itself, so the body must still exist at this
    // point.
    removeMarkersOnBody(bodyMaps[j]->name);
  }
  for (int j : order) {
    delete bodyMaps[j];
    bodyMaps[j] = nullptr;
  }
}

void VhProbDefData::compactArrays() {
  // System variables are left out because removeSysVars compacts their array itself.
  compact(bodyMaps);
  compact(realMarkers);
  compact(fixMarkers);
  compact(doubleMarkers);
  compact(artificialMarkers);
}

void VhProbDefData::removeBody(const VtStr& name) {
  int index = -1;
  // findBody takes a C string, so a null name is passed on as a null pointer. An unknown name
  // leaves the definition unchanged.
  if (!findBody(name.isNull() ? nullptr : name.chars(), &index)) return;
  removeBodyAt(index);
  compactArrays();
}

void VhProbDefData::removeBodies(const VtArray<VtStr>& names) {
  // Unlike removeBody, this takes only the named bodies: the bodies below them and the markers on
  // them stay, still carrying the old names.
  for (VhPDDBodyMap*& b : bodyMaps) {
    if (!b) continue;
    for (const VtStr& n : names) {
      if (b->name == n) {
        delete b;
        b = nullptr;
        // b is null from here on, so comparing it with a further name would dereference a null
        // pointer.
        break;
      }
    }
  }
  compact(bodyMaps);
}

void VhProbDefData::removeSysVars(const VtArray<int>& ids) {
  // A set makes repeated ids harmless, and ids that match no variable have no effect. The
  // remaining variables keep their numbers; renumberSysVars makes them dense again.
  std::set<int> set(ids.begin(), ids.end());
  for (VhPDDSysVar*& v : sysVars) {
    if (v && set.count(v->id)) {
      delete v;
      v = nullptr;
    }
  }
  compact(sysVars);
  for (VhPDDBodyMap* b : bodyMaps) {
    if (!b) continue;
    for (int i = 0; i < b->mappings.count(); ++i) {
      VhPDDMapping& m = b->mappings[i];
      // A negative varId marks a combination, which loses just the terms of the removed variables.
      // A positive one names a single variable, so the whole slot is reset, its constant included.
      // Zero names no variable and needs nothing.
      if (m.varId < 0)
        m.removeTermsOf(set);
      else if (m.varId > 0 && set.count(m.varId))
        b->setVariableMapping(i, 0);
    }
  }
}

void VhProbDefData::removeMarkers(const VtArray<int>& ids) {
  std::set<int> set(ids.begin(), ids.end());
  auto drop = [&set](auto& array) {
    for (auto& m : array) {
      // The match is on id alone, so giving the otherId of an artificial marker does not remove
      // it.
      if (m && set.count(m->id)) {
        delete m;
        m = nullptr;
      }
    }
    // Each array is compacted at once, so no call to compactArrays is needed afterwards.
    compact(array);
  };
  drop(realMarkers);
  drop(fixMarkers);
  drop(doubleMarkers);
  drop(artificialMarkers);
}

// ---- Renaming and renumbering ----

void VhProbDefData::renameBody(const VtStr& oldName, const VtStr& newName) {
  VhPDDBodyMap* body = nullptr;
  // Only the first body with the name is renamed, whereas every parent name and marker that refers
  // to the old name is changed below.
  for (VhPDDBodyMap* b : bodyMaps) {
    if (b && b->name == oldName) {
      body = b;
      break;
    }
  }
  if (!body) return;
  // Keep a copy: oldName may be the body's own name.
  VtStr old(oldName);
  body->name = newName;
  for (VhPDDBodyMap* b : bodyMaps)
    if (b && b->parentName == old) b->parentName = newName;
  auto rename = [&](auto& array) {
    for (auto* m : array)
      if (m && m->bodyName == old) m->bodyName = newName;
  };
  rename(realMarkers);
  rename(fixMarkers);
  rename(doubleMarkers);
  rename(artificialMarkers);
  // The lambda handles just the body name shared by all kinds; the second point's body is a
  // separate field.
  for (VhPDDArtificialMarker* m : artificialMarkers)
    if (m && m->otherBodyName == old) m->otherBodyName = newName;
}

VtDArray<int> VhProbDefData::renumberMarkers() {
  // Works in two passes, since a paired number may refer to any point and so needs the finished
  // table. Real markers 1 and 4, fix marker 2 and an artificial marker with points 5 and 6 become
  // 1, 2, 3, 4, 5, and the table is 1, 3, 0, 2, 4, 5. The arrays themselves are not reordered.
  const int max = maxMarkerId();
  VtDArray<int> table(max, 0);
  // New numbers per point, in the canonical order; a number that cannot be
  // in the table is reported and the point keeps its own new number.
  std::vector<int> newIds;
  int c = 1;
  auto assign = [&](int old) {
    if (old >= 1 && old <= max)
      table[old - 1] = c;
    else
      VtReportError("Invalid marker ID: %d", old);
    // Every point adds an entry, even one whose old number was reported, so that newIds can be
    // read by position in the second pass.
    newIds.push_back(c++);
  };
  for (VhPDDRealMarker* m : realMarkers)
    if (m) assign(m->id);
  for (VhPDDFixMarker* m : fixMarkers)
    if (m) assign(m->id);
  for (VhPDDDoubleMarker* m : doubleMarkers)
    if (m) assign(m->id);
  for (VhPDDArtificialMarker* m : artificialMarkers) {
    if (!m) continue;
    assign(m->id);
    assign(m->otherId);
  }
  // Apply through the table, so markers that shared an old number share the
  // number assigned last for it.
  size_t k = 0;
  // k counts the points visited, so this pass has to go through them in exactly the order of the
  // first. An old number of 0 or below is not in the table and takes its value from newIds.
  auto apply = [&](int& id) {
    int n = mapped(table, id);
    id = n ? n : newIds[k];
    ++k;
  };
  for (VhPDDRealMarker* m : realMarkers)
    if (m) apply(m->id);
  for (VhPDDFixMarker* m : fixMarkers)
    if (m) apply(m->id);
  for (VhPDDDoubleMarker* m : doubleMarkers) {
    if (!m) continue;
    apply(m->id);
    // The paired point keeps naming the same point.
    if (int n = mapped(table, m->doubleId)) m->doubleId = n;
  }
  for (VhPDDArtificialMarker* m : artificialMarkers) {
    if (!m) continue;
    apply(m->id);
    apply(m->otherId);
  }
  return table;
}

VtDArray<int> VhProbDefData::renumberSysVars() {
  // Variables numbered 3, 7, 5 in array order become 1, 2, 3, and the table is 0, 0, 1, 0, 3, 0,
  // 2. If two variables share an old number, the table keeps the later one's new number.
  const int max = maxSysVarId();
  VtDArray<int> table(max, 0);
  int next = 1;
  for (VhPDDSysVar* v : sysVars) {
    if (!v) continue;
    if (v->id >= 1 && v->id <= max)
      table[v->id - 1] = next;
    else
      VtReportError("Invalid system variable ID: %d", v->id);
    // A variable whose old number was reported still gets a new one, so the result is dense in any
    // case.
    v->id = next++;
  }
  for (VhPDDBodyMap* b : bodyMaps) {
    if (!b) continue;
    // References are changed only after the table is complete. One to a number that no variable
    // had becomes 0, in a term as well as in a plain mapping, and so names no variable.
    for (VhPDDMapping& m : b->mappings) {
      if (m.varId < 0)
        m.forEachTerm([&table](VhPDDMapping::Term& t) { t.sysVarId = mapped(table, t.sysVarId); });
      else if (m.varId > 0)
        m.varId = mapped(table, m.varId);
    }
    if (b->typeOneVar != 0) b->typeOneVar = mapped(table, b->typeOneVar);
    if (b->typeTwoVar != 0) b->typeTwoVar = mapped(table, b->typeTwoVar);
  }
  return table;
}
