// The game library's anchor: the subsystem folders add their sources beside this one.
namespace gearloft {
int gameLibraryAnchor = 0;
}
