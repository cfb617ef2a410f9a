#pragma once
// Tells registered clients when the data directory (the workspace) changes,
// so that they can rewrite stored paths that began with the old one.
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

class VtWorkspaceHandler {
 public:
  class Client {
   public:
    virtual void workspaceChanged(const VtStr& previousDataDir) = 0;

   protected:
    ~Client() = default;
  };

  VtWorkspaceHandler() = default;
  VtWorkspaceHandler(const VtWorkspaceHandler&) = delete;
  VtWorkspaceHandler& operator=(const VtWorkspaceHandler&) = delete;

  // Appends the client unless it is already registered. The handler does
  // not own its clients.
  void addClient(Client* client);
  void removeClient(Client* client);
  int clientCount() const { return clients_.count(); }
  // Sets the data directory (VtSetDataDir), then hands every client, in
  // order, the data directory from before the change.
  void setWorkspace(const VtStr& newDataDir);

 private:
  VtDoubleLinkedList clients_;
};
