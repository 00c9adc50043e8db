namespace gearloft {}
