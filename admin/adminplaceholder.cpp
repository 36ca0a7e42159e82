// The admin library (login, start-up, splash and the coming settings windows); its windows live in
// the files beside this one. A library target keeps one source file even while it has no window.
namespace quillon {}
