// The shell library; its windows live in the files beside this one.
namespace quillon {}
