// The sheets library (new sheet, add strikes, manual trade and the coming trade windows); its
// windows live in the files beside this one. A library target keeps one source file even while it
// has no window.
namespace quillon {}
