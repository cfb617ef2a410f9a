/*
 * Keeps unowned client pointers without duplicates and notifies them in order once the data
 * directory has been switched.
 */
#include "toolkit/VtWorkspaceHandler.h"

#include "toolkit/VtEnv.h"

void VtWorkspaceHandler::addClient(Client* client) {
  for (VtDLListReadRange r(clients_); r.begin() != r.end(); r.begin().next())
    if (r.begin().data() == client) return;
  clients_.append(client);
}

void VtWorkspaceHandler::removeClient(Client* client) {
  for (VtDLListCursor c(clients_); !c.atEnd(); c.next()) {
    if (c.data() == client) {
      c.removeCurrent();
      // One removal is enough, because addClient admits no duplicates.
      return;
    }
  }
}

void VtWorkspaceHandler::setWorkspace(const VtStr& newDataDir) {
  // Read before the switch, as clients are called only after it.
  VtStr previous = VtDataDir();
  VtSetDataDir(newDataDir);
  for (VtDLListReadRange r(clients_); r.begin() != r.end(); r.begin().next())
    static_cast<Client*>(r.begin().data())->workspaceChanged(previous);
}
